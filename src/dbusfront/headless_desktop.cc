/*
 * Ends the headless process: flushes all C output streams, then exits at once without running exit
 * handlers.
 */
#include "dbusfront/headless_desktop.h"

#include <cstdio>
#include <cstdlib>

namespace vornik {

void HeadlessDesktop::ExitProcess(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace vornik
