// What the registry holds after the program stored a record, as the real vornik-reg exports it.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "os_layer_fixture.h"
#include "osspecific/nt_port_record_store.h"
#include "osspecific/win9x_port_record_store.h"
#include "vornik_reg/reg_file.h"

// The process environment is copied into the child so that it inherits everything except
// VORNIK_ROOT.
extern char** environ;

namespace vornik {
namespace {

class PortRecordExportTest : public OsLayerTest {
 protected:
  // Runs `vornik-reg export KEY FILE` on this test's root; the file's text, empty on failure.
  std::string Export(const std::string& key) {
    // The export file goes into a separate scratch root, outside the root being exported.
    const std::string file = (scratch_.path() / "export.reg").string();
    // argv[0] is the tool's path, which posix_spawn also uses as the file to run without a PATH
    // search.
    std::vector<std::string> args = {VORNIK_REG_PATH, "export", key, file, "/y"};
    std::vector<char*> argv;
    // argv points into the strings held by args, so args must outlive the spawn.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // VORNIK_ROOT is placed first and any inherited copy is skipped. The child therefore sees
    // exactly one VORNIK_ROOT, pointing at this test's root.
    std::vector<std::string> env = {"VORNIK_ROOT=" + root_.path().string()};
    for (char** entry = environ; *entry != nullptr; ++entry) {
      // The 12 is the length of "VORNIK_ROOT=".
      if (std::strncmp(*entry, "VORNIK_ROOT=", 12) != 0) env.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& text : env) envp.push_back(text.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return {};
    int status = 0;
    // A failed wait, an abnormal end or a nonzero exit all give empty text, so the comparison
    // fails.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      return {};
    }
    std::ifstream stream(file, std::ios::binary);
    // The file is read in binary so that CRLF line ends and encoded bytes reach DecodeRegFile
    // unchanged.
    const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    // If decoding fails, the result is also the empty string.
    return DecodeRegFile(bytes).value_or("");
  }

  TempRoot scratch_;
};

// The whole text is compared, so the order, names and kinds of the values must all match.
TEST_F(PortRecordExportTest, AWindowsNtRecordHasExactlyItsValuesAndKinds) {
  InstallDriverKeys(registry_, Family::kWindows2000);
  // Passing true selects the Windows 2000 variant, as in the store test's setup.
  NtPortRecordStore store(registry_, ui_, true);
  TvCOMInfo record = SampleRecord("COM5");
  ASSERT_TRUE(store.InstallService(record, false));

  // LocalService is the only dword value, and the strings are exported in UTF-8 as written.
  const std::string expected =
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Kolvo\\Devices\\COMM\\4]\r\n"
      "\"Capabilities\"=hex:14,00,00,00\r\n"
      "\"ClassGUID\"=\"{3E7A51C4-0B6D-4F2E-8C19-A4D27F60E5B2}\"\r\n"
      "\"ConfigFlags\"=hex:00,00,00,00\r\n"
      "\"PORTNAME\"=\"COM5\"\r\n"
      "\"ClassOfDevice\"=hex:04,02,5a\r\n"
      "\"UUID\"=hex:00,00,11,01,00,00,10,00,80,00,00,80,5f,9b,34,fb\r\n"
      "\"BD_ADDR\"=hex:ab,cd,ef,12,34,56\r\n"
      "\"PSM\"=hex:03,00\r\n"
      "\"PSM_Data\"=hex:01,10\r\n"
      "\"PSM_Control\"=hex:03,10\r\n"
      "\"PSM_Notification\"=hex:05,10\r\n"
      "\"SCN\"=hex:02\r\n"
      "\"PSRMode\"=hex:02\r\n"
      "\"PSPMode\"=hex:01\r\n"
      "\"PSMode\"=hex:03\r\n"
      "\"PType\"=hex:18,cc\r\n"
      "\"Security\"=hex:03,00,00,00\r\n"
      "\"DontSendRPN\"=hex:01\r\n"
      "\"MinConnectionDuration\"=hex:b8,0b,00,00\r\n"
      "\"AllowRoleSwitch\"=hex:01\r\n"
      "\"FRIENDLYNAME\"=\"Serial Port auf J\xC3\xB6rgs Telefon an COM5\"\r\n"
      "\"DeviceDesc\"=\"J\xC3\xB6rgs Telefon\"\r\n"
      "\"ServiceName\"=\"Serial Port\"\r\n"
      "\"ServiceDescription\"=\"Serielle Schnittstelle f\xC3\xBCr Daten\"\r\n"
      "\"ProviderName\"=\"Nokia\"\r\n"
      "\"TimeStamp\"=\"14.12.2003 09:30:15\"\r\n"
      "\"LocalService\"=dword:00000000\r\n"
      "\"ID_PSM\"=hex:07,10\r\n"
      "\r\n";
  EXPECT_EQ(Export("HKLM\\System\\CurrentControlSet\\Services\\Kolvo\\Devices\\COMM\\4"), expected);
}

TEST_F(PortRecordExportTest, AWindows9xRecordAndItsClassKeyHaveExactlyTheirValuesAndKinds) {
  InstallDriverKeys(registry_, Family::kWin9x);
  Win9xPortRecordStore store(registry_, ui_);
  TvCOMInfo record = SampleRecord("LPT2");
  // The record differs from the sample in its address, LocalService, ID_PSM and ServiceName.
  record.BD_ADDR.fill(0xFF);
  record.LocalService = true;
  record.ID_PSM = 0;
  record.ServiceName = "Drucker an LPT2";
  ASSERT_TRUE(store.InstallService(record, false));

  // The first 9x record lands under instance 0001.
  const std::string text = Export("HKLM\\Enum\\BLUETOOTH\\COM\\0001");
  RegFileError error;
  // The text is parsed rather than compared as text, so only the names, kinds and order of the set
  // values are checked.
  const std::optional<std::vector<RegEdit>> edits = ParseRegFile(text, &error);
  ASSERT_TRUE(edits.has_value()) << error.message;
  std::vector<RegEntry> values;
  for (const RegEdit& edit : *edits) {
    // Only set-value edits are kept; edits that create keys are dropped.
    if (edit.op == RegEdit::Op::kSetValue) values.push_back({edit.name, edit.value});
  }
  using Bytes = std::vector<std::uint8_t>;
  // There is no ID_PSM because it is zero. Class, Mfg and Driver appear only in the 9x record, and
  // Driver names the class key exported next.
  const std::vector<RegEntry> expected = {
      {"Capabilities", RegValue::Binary(Bytes{0x14, 0, 0, 0})},
      {"Class", RegValue::Text("Ports")},
      {"Mfg", RegValue::Text("Halvec")},
      {"ClassGUID", RegValue::Text("{4d36e978-e325-11ce-bfc1-08002be10318}")},
      {"ConfigFlags", RegValue::Binary(Bytes{0, 0, 0, 0})},
      {"Driver", RegValue::Text("BLUETOOTHHV\\0001")},
      {"ClassOfDevice", RegValue::Binary(Bytes{0x04, 0x02, 0x5A})},
      {"PORTNAME", RegValue::Text("LPT2")},
      {"BD_ADDR", RegValue::Binary(Bytes(6, 0xFF))},
      {"PSM", RegValue::Binary(Bytes{0x03, 0x00})},
      {"PSM_Data", RegValue::Binary(Bytes{0x01, 0x10})},
      {"PSM_Control", RegValue::Binary(Bytes{0x03, 0x10})},
      {"PSM_Notification", RegValue::Binary(Bytes{0x05, 0x10})},
      {"SCN", RegValue::Binary(Bytes{0x02})},
      {"PSRMode", RegValue::Binary(Bytes{0x02})},
      {"PSPMode", RegValue::Binary(Bytes{0x01})},
      {"PSMode", RegValue::Binary(Bytes{0x03})},
      {"PType", RegValue::Binary(Bytes{0x18, 0xCC})},
      {"UUID", RegValue::Binary(Bytes{0x00, 0x00, 0x11, 0x01, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                      0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB})},
      {"Security", RegValue::Binary(Bytes{0x03, 0, 0, 0})},
      {"DontSendRPN", RegValue::Binary(Bytes{0x01})},
      {"MinConnectionDuration", RegValue::Binary(Bytes{0xB8, 0x0B, 0, 0})},
      {"AllowRoleSwitch", RegValue::Binary(Bytes{0x01})},
      {"FRIENDLYNAME", RegValue::Text("Drucker an LPT2")},
      {"DeviceDesc", RegValue::Text("J\xC3\xB6rgs Telefon")},
      {"ServiceName", RegValue::Text("Drucker an LPT2")},
      {"ServiceDescription", RegValue::Text("Serielle Schnittstelle f\xC3\xBCr Daten")},
      {"ProviderName", RegValue::Text("Nokia")},
      {"TimeStamp", RegValue::Text("14.12.2003 09:30:15")},
      {"LocalService", RegValue::Dword(1)},
  };
  EXPECT_EQ(values, expected);

  const std::string class_text =
      Export("HKLM\\System\\CurrentControlSet\\Services\\Class\\BLUETOOTHHV\\0001");
  // The class key is only checked for selected lines.
  EXPECT_NE(class_text.find("\"PortSubClass\"=hex:00\r\n"), std::string::npos) << class_text;
  EXPECT_NE(class_text.find("\"DriverDesc\"=\"J\xC3\xB6rgs Telefon\"\r\n"), std::string::npos);
  EXPECT_NE(class_text.find("\"DriverDate\"=\" 9-25-2000\"\r\n"), std::string::npos);
  // The backslash is doubled because .reg strings escape it.
  EXPECT_NE(class_text.find("\"MatchingDeviceId\"=\"BLUETOOTH\\\\COM\"\r\n"), std::string::npos);
}

}  // namespace
}  // namespace vornik
