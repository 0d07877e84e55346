#include "shell/vornik_program.h"

#include <utility>

#include "platform/codepage.h"
#include "platform/damaged_hive.h"
#include "platform/root_dir.h"

namespace vornik {

VornikProgram::VornikProgram(const ShellServices& services, bool watch_system)
    : services_(services),
      watch_system_(watch_system),
      alive_(std::make_shared<VornikProgram*>(this)) {
  services_.mirel = nullptr;
  // Any call may find a hive damaged, on any thread; the user hears of it on the window's thread.
  services_.registry.OnHiveSetAside([&loop = services_.loop,
                                     &ui = services_.ui](const std::filesystem::path& kept) {
    loop.Post([&ui, text = Ansi(DamagedHiveText(kept))] {
      ui.MessageBox({text, "Registry Fehler", MsgButtons::kOk, MsgIcon::kWarning, 1});
    });
  });
}

VornikProgram::~VornikProgram() {
  services_.registry.OnHiveSetAside(nullptr);
  *alive_ = nullptr;
  session_end_.reset();
  port_removal_.reset();
  // The library's thread ends before the window its callbacks speak of.
  mirel_.reset();
  main_window_.reset();
}

bool VornikProgram::Start() {
  // The driver's helper library, on the NT family only.
  const COSVersion& os = services_.os_version;
  if (os.IsNT4() || os.IsNT5()) {
    mirel_ = std::make_unique<MirelApi>(DevicePath(services_.root, "MIRELAPI.ctl"));
    if (!mirel_->_RegisterService(os.IsNT5(), LibraryCallbacks())) {
      services_.desktop.ExitProcess(0);
      return false;
    }
    services_.mirel = mirel_.get();
  }

  // The application's title, the main window and its dialogs.
  services_.desktop.SetApplicationTitle("Vornik");
  main_window_ = std::make_unique<TForm1>(services_);
  if (!main_window_->Constructed()) return false;
  main_window_->Parts()->CreateDialogs();

  if (watch_system_) {
    session_end_ = SessionEndWatcher::Start(
        [this] { PostToProgram([](TForm1& form) { form.WmEndSession(true, 0); }); });
    port_removal_ = PortRemovalWatcher::Start(
        DevicePath(services_.root, ""), std::string(kChannelDevice), [this](const std::string& port) {
          PostToProgram([port](TForm1& form) {
            const DeviceBroadcast header{DBT_DEVTYP_PORT, port};
            form.WmDeviceChange(DBT_DEVICEREMOVECOMPLETE, &header);
          });
        });
  }
  // The main window stays hidden; the caller runs the loop.
  return true;
}

void VornikProgram::Finish() {
  // Messages posted before the end still reach the window, as they would ahead of the quit
  // message.
  services_.loop.ProcessMessages();
  session_end_.reset();
  port_removal_.reset();
  mirel_.reset();
  main_window_.reset();
}

void VornikProgram::PostToProgram(std::function<void(TForm1&)> action,
                                  std::function<void()> otherwise) {
  services_.loop.Post([alive = std::weak_ptr<VornikProgram*>(alive_), action = std::move(action),
                       otherwise = std::move(otherwise)] {
    const auto program = alive.lock();
    if (!program || *program == nullptr) return;
    if (TForm1* form = (*program)->main_window_.get()) {
      action(*form);
    } else if (otherwise) {
      otherwise();
    }
  });
}

MirelCallbacks VornikProgram::LibraryCallbacks() {
  EventLoop& loop = services_.loop;
  return {
      .stop_vornik = [this, &loop] {
        PostToProgram([](TForm1& form) { form.StopVornik(); }, [&loop] { loop.Quit(); });
      },
      .close_com99 = [this] { PostToProgram([](TForm1& form) { form.LibraryCloseChannel(); }); },
      .open_com99 = [this](bool) {
        PostToProgram([](TForm1& form) { form.LibraryOpenChannel(); });
      },
      .show_tray_icon = [this] { PostToProgram([](TForm1& form) { form.LibraryShowTrayIcon(); }); },
      .hide_mon = [this] { PostToProgram([](TForm1& form) { form.HideMon(); }); },
      .start_driver_service =
          [this] { PostToProgram([](TForm1& form) { form.LibraryStartDriverService(); }); },
  };
}

}  // namespace vornik
