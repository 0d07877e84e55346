#pragma once

#include <memory>

#include "fake_serial_port.h"
#include "link/async_comm.h"
#include "platform/fake_event_loop.h"
#include "recording_link_host.h"
#include "ui/fake_ui_services.h"

namespace vornik::testing {

// An open channel on a fake port, with the fake loop, Ui and host around it.
struct FakeChannel {
  FakeEventLoop loop;
  FakeUiServices ui;
  RecordingLinkHost host;
  std::shared_ptr<FakePortLine> line = std::make_shared<FakePortLine>();
  std::unique_ptr<TAsyncComm> channel =
      std::make_unique<TAsyncComm>(std::make_unique<FakeSerialPort>(line), loop, ui, host);
};

}  // namespace vornik::testing
