/*
 * Plays an Animate model's clip in a label as a series of pixmaps, advancing one frame on each
 * timer tick while the model is active. Refresh runs on each model change; it starts or stops the
 * timer and copies the shared control state. ShowFrame draws a frame into a pixmap sized to the
 * control's view bounds times the device pixel ratio, and scales the 80 × 50 drawing field onto
 * it.
 */
#include "gui/animate_view.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "gui/control_view.h"

namespace vornik {
namespace {

// 16 frames at 100 ms each: one round of the magnifying glass takes 1.6 s.
constexpr int kFrameCount = 16;
constexpr int kFrameMs = 100;

// A folder searched by a magnifying glass that circles over it, drawn in a 80 × 50 unit field.
void DrawFindFolder(QPainter& painter, int frame) {
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath folder;
  folder.moveTo(18, 14);
  folder.lineTo(32, 14);
  folder.lineTo(36, 18);
  folder.lineTo(62, 18);
  folder.lineTo(62, 44);
  folder.lineTo(18, 44);
  folder.closeSubpath();
  painter.setPen(QPen(QColor(0x8a, 0x6d, 0x1c), 1.2));
  painter.setBrush(QColor(0xe8, 0xc5, 0x47));
  painter.drawPath(folder);
  painter.drawLine(QPointF(18, 22), QPointF(62, 22));

  // The glass moves on an ellipse around (40, 29) with radii 14 and 7; frame 4 gives an angle of
  // π/2, placing the glass at (40, 36).
  const double angle = 2 * std::numbers::pi * frame / kFrameCount;
  const QPointF glass(40 + 14 * std::cos(angle), 29 + 7 * std::sin(angle));
  constexpr double kRadius = 8;
  painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 2.5, Qt::SolidLine, Qt::RoundCap));
  // The handle starts at the rim (0.7 of the radius on each axis) and points down to the right.
  painter.drawLine(glass + QPointF(kRadius * 0.7, kRadius * 0.7), glass + QPointF(kRadius * 1.6, kRadius * 1.6));
  painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.8));
  painter.setBrush(QColor(0xbf, 0xe3, 0xff, 0xb0));
  painter.drawEllipse(glass, kRadius, kRadius);
}

}  // namespace

AnimateView::AnimateView(Animate& model, QWidget& parent) : QLabel(&parent), model_(model) {
  BindControl(*this, model_);
  setAlignment(Qt::AlignCenter);
  ticker_.setInterval(kFrameMs);
  // Each tick advances one frame, wrapping from 15 back to 0.
  QObject::connect(&ticker_, &QTimer::timeout, this, [this] { ShowFrame((frame_ + 1) % kFrameCount); });
  subscription_ = model_.ObserveChanges([this] { Refresh(); });
  Refresh();
}

void AnimateView::Refresh() {
  ShowControlState(*this, model_);
  if (model_.Active()) {
    // The timer is restarted at frame 0 only when it was stopped, so repeated change notifications
    // while active do not reset the loop.
    if (!ticker_.isActive()) {
      ticker_.start();
      ShowFrame(0);
    }
  } else {
    ticker_.stop();
    // A stop frame outside 0..15 is clamped, e.g. 20 shows frame 15.
    ShowFrame(std::clamp(model_.StopFrame(), 0, kFrameCount - 1));
  }
}

void AnimateView::ShowFrame(int frame) {
  frame_ = frame;
  const Rect bounds = ViewScale().ToView(model_.Bounds());
  const qreal ratio = devicePixelRatioF();
  QPixmap picture(QSize(bounds.width, bounds.height) * ratio);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  // Maps the 80 × 50 drawing field onto the pixmap's logical size; the pixmap's pixel ratio keeps
  // the frame at full resolution on dense screens.
  painter.scale(bounds.width / 80.0, bounds.height / 50.0);
  switch (model_.Clip()) {
    case AnimationClip::kFindFolder:
      DrawFindFolder(painter, frame);
      break;
  }
  painter.end();
  setPixmap(picture);
}

}  // namespace vornik
