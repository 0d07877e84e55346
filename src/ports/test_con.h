#pragma once

#include <cstdint>
#include <span>

#include "ports/port_seams.h"
#include "ui/button.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/timer.h"

namespace vornik {

class DriverInterface;
class EventLoop;
class OsSpecific;
class UiServices;
struct TvCOMInfo;

// The dialog "Teste Verbindung": asks the driver over C99 to open the channel of a port record
// exactly as the virtual port would, tells the user the outcome in German, and closes the test
// connection again. While the test runs the driver may raise its own PIN request.
//
// Made once with the main window and reused. User-interface thread only; everything named at
// construction outlives the dialog.
class TFTestCon final : public Form {
 public:
  TFTestCon(UiServices& ui, EventLoop& loop, OsSpecific& os, DriverInterface& driver,
            C99Writer write_c99);

  Label Label1{"Label1"};
  Button BTest{"BTest"};
  Button BCancel{"BCancel"};
  // Closes the dialog just after a success box.
  Timer GPTimer;

  // Runs the dialog for `record` between a stop and a start of the print spooler, which must
  // not hold the port while it is tested. `record` outlives the call.
  void RunConnectionTest(const TvCOMInfo& record);
  // Takes the record under test; the dialog reads it until it closes.
  void SetRecord(const TvCOMInfo& record);
  // An answer of the driver (opcodes 1001 to 1004, 1016, 1017), header included; ignored while
  // no test is set up, and for another device.
  void HandleTestMessage(std::span<const std::uint8_t> message);
  void ShowConnectError(std::uint16_t code);

 private:
  void StartTest();
  void SendConnect();
  void SendDisconnect();
  // The channel the test opens: the HCRP control channel, else the record's PSM.
  std::uint16_t L2capPsm() const;
  void ShowSuccess();

  UiServices& ui_;
  EventLoop& loop_;
  OsSpecific& os_;
  DriverInterface& driver_;
  C99Writer write_c99_;
  const TvCOMInfo* record_ = nullptr;
  bool secure_ = false;
};

}  // namespace vornik
