/*
 * The user-interface context pumps and sleeps on the event loop and shows boxes at once; the
 * worker context sleeps with its function and posts boxes.
 */
#include "osspecific/service_call_context.h"

namespace vornik {

void UiThreadServiceContext::Pause(Milliseconds duration, bool pump_messages) {
  if (pump_messages) loop_.ProcessMessages();
  loop_.Sleep(duration);
}

void UiThreadServiceContext::ShowBox(const MessageBoxSpec& box) { ui_.MessageBox(box); }

void WorkerServiceContext::Pause(Milliseconds duration, bool /*pump_messages*/) {
  sleep_(duration);
}

void WorkerServiceContext::ShowBox(const MessageBoxSpec& box) {
  // The lambda captures the box by value, so the caller's spec may be gone before the task runs.
  loop_.Post([&ui = ui_, box] { ui.MessageBox(box); });
}

}  // namespace vornik
