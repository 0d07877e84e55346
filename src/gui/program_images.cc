/*
 * Draws every picture of the program in code. Catalogue maps each list name to draw functions in
 * index order; ProgramImage finds the one for (list, index), has Render paint it at 16, 32 and 64
 * pixels into one QIcon, and keeps the result in a static cache, so each picture is painted only
 * once. ProgramImageName gives the text for an entry of the lists that have one. Helpers such as
 * Pen, DrawMonitor, Service, Dot and TrayFrame build pictures from shared parts. ProgramImage's
 * cache is a plain static map, so it must be called from one thread at a time.
 */
#include "gui/program_images.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace vornik {
namespace {

// Every picture is drawn on a 16 × 16 grid and rendered at several sizes, so that it stays sharp
// where it is shown larger (the error sign, the application's icon, a scaled desktop).
using Draw = std::function<void(QPainter&)>;

const QColor kBlue(0x1F, 0x5F, 0xBF);
const QColor kDarkBlue(0x12, 0x3A, 0x75);
const QColor kGreen(0x2E, 0x9E, 0x3E);
const QColor kRed(0xC8, 0x28, 0x28);
const QColor kYellow(0xE8, 0xB8, 0x20);
const QColor kGrey(0x80, 0x80, 0x80);
const QColor kLightGrey(0xD8, 0xD8, 0xD8);
const QColor kScreen(0x9C, 0xC8, 0xF0);

// Widths are in grid units, so the default width of 1 is 4 pixels in the 64-pixel rendering.
QPen Pen(const QColor& color, qreal width = 1.0) {
  return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QIcon Render(const Draw& draw) {
  constexpr int grid = 16;
  QIcon icon;
  // Scale factors 1, 2 and 4: each picture's grid coordinates fill the whole pixmap at every size.
  for (const int size : {grid, grid * 2, grid * 4}) {
    QPixmap pixmap(size, size);
    // Transparent first, so only what a picture draws covers whatever it is shown on.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(static_cast<qreal>(size) / grid, static_cast<qreal>(size) / grid);
    draw(painter);
    // The painter must let go of the pixmap before it is added to the icon.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

// The program's mark: a blue rounded square with a white rune of two crossing strokes, the
// shape of the Bluetooth sign drawn by hand.
void DrawMark(QPainter& p, const QColor& back) {
  p.setPen(Pen(kDarkBlue));
  p.setBrush(back);
  // Half-unit coordinates put 1-unit outlines on pixel centres at 16 pixels, so they stay one
  // pixel wide rather than blurring over two.
  p.drawRoundedRect(QRectF(1.5, 0.5, 13, 15), 4, 4);
  p.setPen(Pen(Qt::white, 1.6));
  QPainterPath rune;
  rune.moveTo(5, 5);
  rune.lineTo(11, 10.5);
  rune.lineTo(8, 13);
  rune.lineTo(8, 3);
  rune.lineTo(11, 5.5);
  rune.lineTo(5, 11);
  // Without clearing the brush, drawPath would fill the open rune with the background colour.
  p.setBrush(Qt::NoBrush);
  p.drawPath(rune);
}

// Leaves the black pen set; callers draw stands and bases with it after setting their own brush.
void DrawMonitor(QPainter& p, const QRectF& screen) {
  p.setPen(Pen(Qt::black));
  p.setBrush(kLightGrey);
  p.drawRect(screen);
  p.setBrush(kScreen);
  // Inset 1.5 on each side: the 11 × 8 frame of the desktop keeps an 8 × 5 screen.
  p.drawRect(screen.adjusted(1.5, 1.5, -1.5, -1.5));
}

void DrawDesktop(QPainter& p) {
  DrawMonitor(p, QRectF(1.5, 1.5, 11, 8));
  p.setBrush(kLightGrey);
  p.drawRect(QRectF(5.5, 9.5, 3, 2));
  p.drawRect(QRectF(1.5, 11.5, 13, 3));
}

void DrawLaptop(QPainter& p) {
  DrawMonitor(p, QRectF(3.5, 2.5, 10, 7));
  p.setBrush(kLightGrey);
  QPolygonF base;
  // The base is wider at the bottom (0.5 to 15.5) than at the hinge (3.5 to 13.5).
  base << QPointF(3.5, 10.5) << QPointF(13.5, 10.5) << QPointF(15.5, 14.5) << QPointF(0.5, 14.5);
  p.drawPolygon(base);
}

void DrawServer(QPainter& p) {
  p.setPen(Pen(Qt::black));
  p.setBrush(kLightGrey);
  p.drawRect(QRectF(4.5, 0.5, 8, 15));
  p.setPen(Pen(kGrey));
  for (const qreal y : {3.5, 6.5, 9.5}) p.drawLine(QPointF(6, y), QPointF(11, y));
  p.setPen(Qt::NoPen);
  p.setBrush(kGreen);
  // No pen, so the light is a plain disc without an outline.
  p.drawEllipse(QPointF(8.5, 13), 1, 1);
}

void DrawComputer(QPainter& p) {
  DrawMonitor(p, QRectF(0.5, 2.5, 10, 8));
  p.setBrush(kLightGrey);
  p.drawRect(QRectF(11.5, 2.5, 4, 12));
  p.drawRect(QRectF(2.5, 11.5, 6, 3));
}

void DrawPhone(QPainter& p) {
  p.setPen(Pen(Qt::black));
  p.setBrush(QColor(0x40, 0x40, 0x48));
  p.drawRoundedRect(QRectF(4.5, 0.5, 7, 15), 2, 2);
  p.setBrush(kScreen);
  p.drawRect(QRectF(5.5, 2.5, 5, 5));
  p.setPen(Qt::NoPen);
  p.setBrush(kLightGrey);
  for (int row = 0; row < 3; ++row) {
    // A 3 × 3 keypad of 1.1-unit squares: columns at 5.7, 7.4 and 9.1, rows at 9, 10.9 and 12.8.
    for (int col = 0; col < 3; ++col) p.drawRect(QRectF(5.7 + col * 1.7, 9 + row * 1.9, 1.1, 1.1));
  }
}

void DrawModem(QPainter& p) {
  p.setPen(Pen(Qt::black));
  p.setBrush(kLightGrey);
  p.drawRoundedRect(QRectF(0.5, 6.5, 15, 6), 1.5, 1.5);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 4; ++i) {
    // Lights alternate: green at x 3 and 8, yellow at 5.5 and 10.5.
    p.setBrush(i % 2 == 0 ? kGreen : kYellow);
    p.drawEllipse(QPointF(3 + i * 2.5, 9.5), 0.9, 0.9);
  }
  p.setPen(Pen(Qt::black));
  p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(13, 6.5), QPointF(13, 3));
  p.drawLine(QPointF(13, 3), QPointF(15.5, 1));
}

void DrawHeadphones(QPainter& p) {
  p.setPen(Pen(Qt::black, 1.4));
  p.setBrush(Qt::NoBrush);
  // Qt measures arc angles in sixteenths of a degree, counter-clockwise from three o'clock; 0 to
  // 180 × 16 is the upper half.
  p.drawArc(QRectF(2, 1.5, 12, 12), 0, 180 * 16);
  p.setPen(Pen(Qt::black));
  p.setBrush(kBlue);
  p.drawRoundedRect(QRectF(0.5, 7.5, 4, 7), 1.5, 1.5);
  p.drawRoundedRect(QRectF(11.5, 7.5, 4, 7), 1.5, 1.5);
}

void DrawPrinter(QPainter& p) {
  p.setPen(Pen(Qt::black));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(4.5, 0.5, 7, 6));
  p.setBrush(kLightGrey);
  p.drawRoundedRect(QRectF(0.5, 5.5, 15, 6), 1.5, 1.5);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(3.5, 10.5, 9, 5));
  p.setPen(Pen(kGrey));
  p.drawLine(QPointF(5, 12.5), QPointF(11, 12.5));
  p.drawLine(QPointF(5, 14), QPointF(9, 14));
}

void DrawAccessPoint(QPainter& p) {
  p.setPen(Pen(Qt::black));
  p.setBrush(kLightGrey);
  p.drawRoundedRect(QRectF(1.5, 9.5, 13, 5), 1.5, 1.5);
  p.drawLine(QPointF(4, 9.5), QPointF(4, 3));
  p.setBrush(Qt::NoBrush);
  p.setPen(Pen(kBlue));
  // Two arcs from −45° to 45° around the same centre (9, 5), radii 3 and 5, open to the right.
  p.drawArc(QRectF(6, 2, 6, 6), -45 * 16, 90 * 16);
  p.drawArc(QRectF(4, 0, 10, 10), -45 * 16, 90 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(kGreen);
  p.drawEllipse(QPointF(11.5, 12), 1, 1);
}

void DrawUnknown(QPainter& p) {
  p.setPen(Pen(kGrey));
  p.setBrush(kLightGrey);
  p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
  p.setPen(Pen(kDarkBlue, 1.8));
  p.setBrush(Qt::NoBrush);
  QPainterPath mark;
  mark.moveTo(5.5, 6);
  mark.cubicTo(5.5, 2.5, 10.5, 2.5, 10.5, 5.5);
  mark.cubicTo(10.5, 7.5, 8, 7.5, 8, 10);
  p.drawPath(mark);
  p.setPen(Qt::NoPen);
  p.setBrush(kDarkBlue);
  p.drawEllipse(QPointF(8, 12.7), 1.1, 1.1);
}

// A service: a rounded plate in `color` with a small sign drawn by `sign`.
Draw Service(const QColor& color, std::function<void(QPainter&)> sign) {
  // The plate's outline is its colour made darker (factor 150); the sign then draws with a white
  // 1.3-unit pen and no brush, so signs are outlines.
  return [color, sign = std::move(sign)](QPainter& p) {
    p.setPen(Pen(color.darker(150)));
    p.setBrush(color);
    p.drawRoundedRect(QRectF(0.5, 2.5, 15, 11), 3, 3);
    p.setPen(Pen(Qt::white, 1.3));
    p.setBrush(Qt::NoBrush);
    sign(p);
  };
}

void SignSerial(QPainter& p) {
  QPolygonF plug;
  plug << QPointF(3, 5.5) << QPointF(13, 5.5) << QPointF(11.5, 10.5) << QPointF(4.5, 10.5);
  p.drawPolygon(plug);
  // Points take the 1.3-unit round-capped pen, so each becomes a small round dot.
  for (const qreal x : {5.5, 8.0, 10.5}) p.drawPoint(QPointF(x, 7.5));
}

void SignNetwork(QPainter& p) {
  p.drawRect(QRectF(6, 4.5, 4, 3));
  p.drawLine(QPointF(8, 7.5), QPointF(8, 9));
  p.drawLine(QPointF(3.5, 9), QPointF(12.5, 9));
  p.drawLine(QPointF(3.5, 9), QPointF(3.5, 11));
  p.drawLine(QPointF(12.5, 9), QPointF(12.5, 11));
}

void SignHandset(QPainter& p) {
  QPainterPath handset;
  handset.moveTo(3.5, 6);
  handset.cubicTo(5, 4, 11, 4, 12.5, 6);
  p.drawPath(handset);
  p.drawRect(QRectF(5, 8, 6, 3));
}

void SignHeadset(QPainter& p) {
  p.drawArc(QRectF(4, 4, 8, 8), 0, 180 * 16);
  p.drawLine(QPointF(4, 8), QPointF(4, 11));
  p.drawLine(QPointF(12, 8), QPointF(12, 11));
}

void SignFax(QPainter& p) {
  p.drawRect(QRectF(4, 4.5, 8, 7));
  p.drawLine(QPointF(5.5, 6.5), QPointF(10.5, 6.5));
  p.drawLine(QPointF(5.5, 9), QPointF(9, 9));
}

void SignPrinter(QPainter& p) {
  p.drawRect(QRectF(3.5, 6.5, 9, 4));
  p.drawRect(QRectF(5.5, 4, 5, 2.5));
  p.drawLine(QPointF(5.5, 12), QPointF(10.5, 12));
}

void SignId(QPainter& p) {
  p.drawRect(QRectF(3.5, 5, 9, 6));
  p.drawEllipse(QPointF(6, 8), 1.2, 1.2);
  p.drawLine(QPointF(8.5, 7), QPointF(11, 7));
  p.drawLine(QPointF(8.5, 9), QPointF(11, 9));
}

// Overlays are drawn in the lower left quarter, over another image.
void DrawLinkOverlay(QPainter& p) {
  p.setPen(Pen(Qt::black));
  p.setBrush(Qt::white);
  // The white square covers the picture beneath in that corner before the blue arrow is drawn.
  p.drawRect(QRectF(0.5, 8.5, 7, 7));
  p.setPen(Pen(kBlue, 1.3));
  p.drawLine(QPointF(2, 14), QPointF(6, 10));
  p.drawLine(QPointF(3.5, 10), QPointF(6, 10));
  p.drawLine(QPointF(6, 10), QPointF(6, 12.5));
}

void DrawNewOverlay(QPainter& p) {
  p.setPen(Pen(kYellow.darker(140)));
  p.setBrush(kYellow);
  QPolygonF star;
  // Ten corners alternate between radius 3.8 and 1.6, starting straight up and turning 36° each,
  // around (4, 12); corner 0 lies at (4, 8.2).
  for (int i = 0; i < 10; ++i) {
    const qreal radius = i % 2 == 0 ? 3.8 : 1.6;
    const qreal angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
    star << QPointF(4 + radius * std::cos(angle), 12 + radius * std::sin(angle));
  }
  p.drawPolygon(star);
}

Draw Dot(const QColor& color) {
  return [color](QPainter& p) {
    p.setPen(Pen(color.darker(160)));
    p.setBrush(color);
    p.drawEllipse(QPointF(8, 8), 4.5, 4.5);
  };
}

void DrawRing(QPainter& p) {
  p.setPen(Pen(kGrey, 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(8, 8), 4.5, 4.5);
}

void DrawGear(QPainter& p) {
  p.setPen(Pen(kGrey.darker(140)));
  p.setBrush(kLightGrey);
  QPolygonF gear;
  for (int i = 0; i < 16; ++i) {
    // Radius follows (i / 2) % 2: corners 0 and 1 at 7, 2 and 3 at 5, and so on, giving four teeth
    // over 16 corners 22.5° apart; corner 0 is at (15, 8).
    const qreal radius = (i / 2) % 2 == 0 ? 7 : 5;
    const qreal angle = i * std::numbers::pi / 8;
    gear << QPointF(8 + radius * std::cos(angle), 8 + radius * std::sin(angle));
  }
  p.drawPolygon(gear);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
}

void DrawInfo(QPainter& p) {
  p.setPen(Pen(kDarkBlue));
  p.setBrush(kBlue);
  p.drawEllipse(QPointF(8, 8), 7, 7);
  p.setPen(Pen(Qt::white, 2));
  p.drawLine(QPointF(8, 7), QPointF(8, 12));
  // A point drawn with the 2-unit round pen makes the dot above the stroke.
  p.drawPoint(QPointF(8, 4.3));
}

void DrawSearch(QPainter& p) {
  p.setPen(Pen(Qt::black, 1.5));
  p.setBrush(kScreen);
  p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
  p.setPen(Pen(Qt::black, 2.5));
  p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
}

void DrawConnections(QPainter& p) {
  p.setPen(Pen(kGreen.darker(130), 1.6));
  p.drawLine(QPointF(1, 5), QPointF(13, 5));
  p.drawLine(QPointF(10, 2), QPointF(13, 5));
  p.drawLine(QPointF(10, 8), QPointF(13, 5));
  p.setPen(Pen(kBlue, 1.6));
  p.drawLine(QPointF(15, 11), QPointF(3, 11));
  p.drawLine(QPointF(6, 8), QPointF(3, 11));
  p.drawLine(QPointF(6, 14), QPointF(3, 11));
}

void DrawLock(QPainter& p) {
  p.setPen(Pen(Qt::black));
  p.setBrush(Qt::NoBrush);
  // Only the upper half of the arc is drawn, as the shackle above the body.
  p.drawArc(QRectF(4.5, 1.5, 7, 9), 0, 180 * 16);
  p.setBrush(kYellow);
  p.drawRect(QRectF(3.5, 7.5, 9, 7));
}

// A tray frame: the mark, with a dot in the corner for an open connection and a turning arc
// for data that flows (`phase` 0 to 3).
Draw TrayFrame(bool connected, int phase) {
  // Not connected: the mark alone. Phase −1 adds a green dot, −2 a lighter green one; phases 0 to
  // 3 add the green dot and a 120° yellow arc starting at phase × 90°, so phase 2 starts at 180°
  // and successive frames turn it a quarter.
  return [connected, phase](QPainter& p) {
    DrawMark(p, kBlue);
    if (!connected) return;
    p.setPen(Pen(Qt::white));
    p.setBrush(phase < 0 ? (phase == -1 ? kGreen : kGreen.lighter(150)) : kGreen);
    p.drawEllipse(QPointF(12.5, 12.5), 3, 3);
    if (phase < 0) return;
    p.setPen(Pen(kYellow, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(9.5, 9.5, 6, 6), phase * 90 * 16, 120 * 16);
  };
}

void DrawError(QPainter& p) {
  p.setPen(Pen(kRed.darker(140)));
  p.setBrush(kRed);
  p.drawEllipse(QPointF(8, 8), 7.3, 7.3);
  p.setPen(Pen(Qt::white, 2));
  p.drawLine(QPointF(5, 5), QPointF(11, 11));
  p.drawLine(QPointF(11, 5), QPointF(5, 11));
}

// Position in each vector is the image index, so order matters; ProgramImageName's lists follow
// the same order entry for entry (19 and 4 entries).
std::map<std::string, std::vector<Draw>> Catalogue() {
  return {
      {"ILCoDIcons",
       {DrawLinkOverlay, DrawAccessPoint, DrawPrinter, DrawDesktop, DrawLaptop, DrawServer,
        DrawComputer, DrawPhone, DrawModem, DrawHeadphones, DrawUnknown,
        Service(kBlue, SignSerial), Service(kGreen, SignNetwork), Service(kDarkBlue, SignHandset),
        Service(QColor(0x8E, 0x44, 0xAD), SignHeadset), Service(kGrey, SignFax), DrawNewOverlay,
        Service(QColor(0xD3, 0x54, 0x00), SignPrinter), Service(QColor(0x16, 0xA0, 0x85), SignId)}},
      {"ILStates", {Dot(kGrey), Dot(kGreen), DrawRing, Dot(kYellow)}},
      {"ILPageImages",
       {DrawSearch, DrawServer, DrawGear, DrawLock, DrawInfo, DrawPhone, DrawConnections}},
      {"ILAppImage", {[](QPainter& p) { DrawMark(p, kBlue); }}},
      {"ILErrorImage", {DrawError}},
      {"IconsIdle", {TrayFrame(false, 0)}},
      {"IconsConnected", {TrayFrame(true, -1), TrayFrame(true, -2)}},
      {"IconsActive", {TrayFrame(true, 0), TrayFrame(true, 1), TrayFrame(true, 2), TrayFrame(true, 3)}},
  };
}

}  // namespace

// Empty for an unknown list, an index out of range, an overlay, and for every list but ILCoDIcons
// and ILStates.
std::string ProgramImageName(const std::string& list, int index) {
  // The overlays (0 and 16) mark other images and have no name of their own.
  static const std::map<std::string, std::vector<std::string>> names = {
      {"ILCoDIcons",
       {"", "Zugangspunkt", "Drucker", "Arbeitsplatzrechner", "Laptop", "Server", "Computer",
        "Telefon", "Modem", "Kopfhörer", "unbekannt", "Serieller Anschluss", "Netzwerk",
        "Wählverbindung", "Headset", "Fax", "", "Druckdienst", "Kennung"}},
      {"ILStates", {"wartet", "verbunden", "nicht verbunden", "baut auf"}},
  };
  const auto it = names.find(list);
  if (it == names.end() || index < 0 || index >= static_cast<int>(it->second.size())) return {};
  return it->second[static_cast<std::size_t>(index)];
}

QIcon ProgramImage(const std::string& list, int index) {
  // Built on the first call and kept for the process.
  static const std::map<std::string, std::vector<Draw>> catalogue = Catalogue();
  // QIcon is implicitly shared, so returning a cached icon copies no pixmaps.
  static std::map<std::pair<std::string, int>, QIcon> made;
  const auto it = catalogue.find(list);
  // An unknown list or out-of-range index gives a null QIcon, and nothing is cached.
  if (it == catalogue.end() || index < 0 || index >= static_cast<int>(it->second.size())) return {};
  const auto key = std::pair(list, index);
  // Example: the first call for ("IconsActive", 2) renders TrayFrame(true, 2) at three sizes;
  // later calls return the cached icon.
  if (const auto found = made.find(key); found != made.end()) return found->second;
  QIcon icon = Render(it->second[static_cast<std::size_t>(index)]);
  made.emplace(key, icon);
  return icon;
}

}  // namespace vornik
