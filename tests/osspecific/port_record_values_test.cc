/*
 * Checks how a port record becomes a list of named, typed registry values, and how
 * ParseRecordValues reads such a list back into a TvCOMInfo. CommonValues gives the values written
 * on every save, in a fixed order. StoredValues adds the two values written only at creation. The
 * tests round-trip whole records, then corrupt or drop one value with Replace or Erase. They
 * compare the result with what a reading that stopped at that point would hold. Parsing follows
 * the stored order: a bad value inside one of three groups resets the rest of its group and
 * reading goes on, while a bad value elsewhere aborts.
 */
#include "osspecific/port_record_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "os_layer_fixture.h"

namespace vornik {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The values of a stored record: the common ones and those written at creation.
std::vector<RegEntry> StoredValues(const TvCOMInfo& record) {
  // PORTNAME and ClassOfDevice come after the common values, so a parse reaches them last, which
  // the last two steps of read_up_to assume.
  std::vector<RegEntry> values = CommonValues(record.PORTNAME, record);
  values.push_back({"PORTNAME", RegValue::Text(record.PORTNAME)});
  values.push_back({"ClassOfDevice", RegValue::Binary(record.ClassOfDevice)});
  return values;
}

// Overwrites the first entry of that name. A missing name fails the current test with the name
// printed and returns without changing the list.
void Replace(std::vector<RegEntry>& values, std::string_view name, const RegValue& value) {
  auto it = std::find_if(values.begin(), values.end(),
                         [&](const RegEntry& entry) { return entry.name == name; });
  ASSERT_NE(it, values.end()) << name;
  it->value = value;
}

// Drops every entry of that name; with no such entry the list stays as it was, and the cases use
// this to model a missing value.
void Erase(std::vector<RegEntry>& values, std::string_view name) {
  std::erase_if(values, [&](const RegEntry& entry) { return entry.name == name; });
}

// The order is checked, not just the content, and read_up_to below relies on it. FRIENDLYNAME is
// the record's ServiceName, then its DeviceDesc, then the port name passed as first argument.
// LocalService is a Dword, and ID_PSM follows it as the last value.
TEST(PortRecordValuesTest, CommonValuesHaveTheirNamesKindsAndBytesInOrder) {
  const TvCOMInfo record = SampleRecord("COM5");
  const std::vector<RegEntry> expected = {
      {"BD_ADDR", RegValue::Binary(Bytes{0xAB, 0xCD, 0xEF, 0x12, 0x34, 0x56})},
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
      {"Security", RegValue::Binary(Bytes{0x03, 0x00, 0x00, 0x00})},
      {"DontSendRPN", RegValue::Binary(Bytes{0x01})},
      {"MinConnectionDuration", RegValue::Binary(Bytes{0xB8, 0x0B, 0x00, 0x00})},
      {"AllowRoleSwitch", RegValue::Binary(Bytes{0x01})},
      {"FRIENDLYNAME", RegValue::Text("Serial Port auf J\xF6rgs Telefon an COM5")},
      {"DeviceDesc", RegValue::Text("J\xF6rgs Telefon")},
      {"ServiceName", RegValue::Text("Serial Port")},
      {"ServiceDescription", RegValue::Text("Serielle Schnittstelle f\xFCr Daten")},
      {"ProviderName", RegValue::Text("Nokia")},
      {"TimeStamp", RegValue::Text("14.12.2003 09:30:15")},
      {"LocalService", RegValue::Dword(0)},
      {"ID_PSM", RegValue::Binary(Bytes{0x07, 0x10})},
  };
  EXPECT_EQ(CommonValues("COM5", record), expected);
}

TEST(PortRecordValuesTest, IdPsmOfZeroIsLeftOutAndRemovedFromTheKey) {
  TvCOMInfo record = SampleRecord("COM5");
  // A zero ID_PSM is not written at all, so LocalService becomes the last value. The edit list for
  // an existing key ends by deleting any ID_PSM an earlier save left behind.
  record.ID_PSM = 0;
  const std::vector<RegEntry> values = CommonValues("COM5", record);
  EXPECT_EQ(values.back().name, "LocalService");
  const std::vector<RegEdit> edits = CommonValueEdits("Key", "COM5", record);
  EXPECT_EQ(edits.back().op, RegEdit::Op::kDeleteValue);
  EXPECT_EQ(edits.back().name, "ID_PSM");
}

TEST(PortRecordValuesTest, StoredValuesReadBackIdenticalOnBothFamilies) {
  // Three shapes of record: a remote COM port, a server port with an all-0xFF address and
  // LocalService set, and an LPT record without ID_PSM and with an empty DeviceDesc. Each must
  // read back equal under both service name sources.
  TvCOMInfo server = SampleRecord("COM3");
  server.BD_ADDR.fill(0xFF);
  server.LocalService = true;
  server.ServiceName = "Slave COM Port an COM3";
  TvCOMInfo printer = SampleRecord("LPT2");
  printer.ID_PSM = 0;
  printer.DeviceDesc.clear();
  for (const TvCOMInfo& record : {SampleRecord("COM5"), server, printer}) {
    for (ServiceNameSource source :
         {ServiceNameSource::kFriendlyName, ServiceNameSource::kServiceNameThenFriendlyName}) {
      TvCOMInfo read;
      EXPECT_EQ(ParseRecordValues(StoredValues(record), source, &read), RecordRead::kComplete);
      EXPECT_EQ(read, record) << record.PORTNAME;
    }
  }
}

TEST(PortRecordValuesTest, BadValuesSkipTheirGroupOrAbortTheReading) {
  // The record as stored; AllowRoleSwitch 0 so that an unread one (1 after reset) shows.
  TvCOMInfo stored = SampleRecord("COM5");
  stored.AllowRoleSwitch = 0;
  stored.LocalService = true;
  // What a reading that stopped after `last_read` delivers.
  auto read_up_to = [&](int last_read) {
    // Starts from a default-constructed record, so fields the reading has not reached keep their
    // reset values.
    TvCOMInfo partial;
    // Each step is one stretch of the parse: the address; PSM; the first group together with the
    // values after it up to UUID; the second group with the text values; TimeStamp, LocalService
    // and PORTNAME; and finally ClassOfDevice.
    const std::function<void()> steps[] = {
        [&] { partial.BD_ADDR = stored.BD_ADDR; },
        [&] { partial.PSM = stored.PSM; },
        [&] {
          partial.PSM_Data = stored.PSM_Data;
          partial.PSM_Control = stored.PSM_Control;
          partial.PSM_Notification = stored.PSM_Notification;
          partial.ID_PSM = stored.ID_PSM;
          partial.SCN = stored.SCN;
          partial.PSRMode = stored.PSRMode;
          partial.PSPMode = stored.PSPMode;
          partial.PSMode = stored.PSMode;
          partial.PType = stored.PType;
          partial.UUID = stored.UUID;
        },
        [&] {
          partial.Security = stored.Security;
          partial.DontSendRPN = stored.DontSendRPN;
          partial.MinConnectionDuration = stored.MinConnectionDuration;
          partial.AllowRoleSwitch = stored.AllowRoleSwitch;
          partial.ServiceName = stored.ServiceName;
          partial.DeviceDesc = stored.DeviceDesc;
          partial.ServiceDescription = stored.ServiceDescription;
          partial.ProviderName = stored.ProviderName;
        },
        [&] {
          partial.TimeStamp = stored.TimeStamp;
          partial.LocalService = stored.LocalService;
          partial.PORTNAME = stored.PORTNAME;
        },
        [&] { partial.ClassOfDevice = stored.ClassOfDevice; },
    };
    // Runs steps 0 through last_read inclusive, so read_up_to(0) holds only BD_ADDR and
    // read_up_to(5) holds the whole record.
    for (int step = 0; step <= last_read; ++step) steps[step]();
    return partial;
  };
  const TvCOMInfo all = read_up_to(5);
  // The full read with one change, for cases where reading completes but one value or group comes
  // out different.
  auto with = [&](std::function<void(TvCOMInfo&)> change) {
    TvCOMInfo expected = all;
    change(expected);
    return expected;
  };

  // Each case names one value to replace, or to remove when no value is given. It also gives the
  // result ParseRecordValues must return and the record it must leave, including the fields filled
  // before an abort.
  const struct {
    const char* name;
    std::optional<RegValue> value;  // none: the value is missing
    RecordRead result;
    TvCOMInfo expected;
  } cases[] = {
      // Outside the groups: another kind or too long aborts; shorter fills the first bytes.
      {"PSM", RegValue::Text("3"), RecordRead::kAborted, read_up_to(0)},
      {"PSM", RegValue::Binary(Bytes{3, 0, 0}), RecordRead::kAborted, read_up_to(0)},
      {"PSM", RegValue::Binary(Bytes{7}), RecordRead::kComplete, with([](auto& r) { r.PSM = 7; })},
      {"PSM", std::nullopt, RecordRead::kComplete, with([](auto& r) { r.PSM = 0; })},
      {"BD_ADDR", RegValue::Dword(1), RecordRead::kAborted, TvCOMInfo{}},
      {"Security", RegValue::Dword(3), RecordRead::kAborted, read_up_to(2)},
      {"UUID", RegValue::Binary(Bytes(17, 0)), RecordRead::kAborted, with([&](auto& r) {
         // A 17-byte UUID aborts even though UUID sits among the first group's fields: everything
         // up to PType is read, UUID stays empty, and nothing after it is.
         r = read_up_to(2);
         r.UUID = {};
       })},
      {"TimeStamp", RegValue::Dword(0), RecordRead::kAborted, read_up_to(3)},
      {"ClassOfDevice", RegValue::Binary(Bytes{1, 2, 3, 4}), RecordRead::kAborted, read_up_to(4)},
      {"PORTNAME", RegValue::Binary(Bytes{1}), RecordRead::kAborted, with([&](auto& r) {
         // PORTNAME as binary aborts after TimeStamp and LocalService of the same step are read,
         // so PORTNAME stays empty while they are kept.
         r = read_up_to(4);
         r.PORTNAME.clear();
       })},
      // First group: the rest of the group is skipped, reading goes on.
      {"PSM_Data", RegValue::Binary(Bytes{1, 2, 3}), RecordRead::kComplete,
       with([](auto& r) { r.PSM_Data = r.PSM_Control = r.PSM_Notification = r.ID_PSM = 0; })},
      {"PSM_Control", RegValue::Dword(5), RecordRead::kComplete,
       with([](auto& r) { r.PSM_Control = r.PSM_Notification = r.ID_PSM = 0; })},
      {"ID_PSM", RegValue::Text("x"), RecordRead::kComplete, with([](auto& r) { r.ID_PSM = 0; })},
      {"PSM_Data", std::nullopt, RecordRead::kComplete, with([](auto& r) { r.PSM_Data = 0; })},
      // Second group.
      {"DontSendRPN", RegValue::Text("1"), RecordRead::kComplete, with([](auto& r) {
         // A bad DontSendRPN resets it, MinConnectionDuration and AllowRoleSwitch; the last
         // becomes 1, unlike the stored 0, while the first group is untouched.
         r.DontSendRPN = 0;
         r.MinConnectionDuration = 0;
         r.AllowRoleSwitch = 1;
       })},
      {"AllowRoleSwitch", RegValue::Binary(Bytes{0, 0}), RecordRead::kComplete,
       with([](auto& r) { r.AllowRoleSwitch = 1; })},
      // Third group: LocalService.
      {"LocalService", RegValue::Binary(Bytes{1, 0, 0, 0}), RecordRead::kComplete,
       with([](auto& r) { r.LocalService = false; })},
      {"LocalService", std::nullopt, RecordRead::kComplete,
       with([](auto& r) { r.LocalService = false; })},
      {"LocalService", RegValue::Dword(0), RecordRead::kComplete,
       with([](auto& r) { r.LocalService = false; })},
  };
  // Every case starts from a fresh copy of the stored values, so no change carries over to the
  // next case.
  for (const auto& c : cases) {
    std::vector<RegEntry> values = StoredValues(stored);
    if (c.value) {
      Replace(values, c.name, *c.value);
    } else {
      Erase(values, c.name);
    }
    TvCOMInfo read;
    // Always kFriendlyName here, so the ServiceName value is not what sets the name; the service
    // name rules are tested at the end.
    EXPECT_EQ(ParseRecordValues(values, ServiceNameSource::kFriendlyName, &read), c.result)
        << c.name;
    EXPECT_EQ(read, c.expected) << c.name;
  }
}

TEST(PortRecordValuesTest, AllFfAddressMarksAServerPortWhateverLocalServiceSays) {
  TvCOMInfo stored = SampleRecord("COM3");
  stored.BD_ADDR.fill(0xFF);
  std::vector<RegEntry> values = StoredValues(stored);
  // The all-0xFF address must make LocalService true even though the stored Dword says 0.
  Replace(values, "LocalService", RegValue::Dword(0));
  TvCOMInfo read;
  ASSERT_EQ(ParseRecordValues(values, ServiceNameSource::kFriendlyName, &read),
            RecordRead::kComplete);
  EXPECT_TRUE(read.LocalService);
}

TEST(PortRecordValuesTest, ValueNamesMatchWithoutRegardToCase) {
  const TvCOMInfo stored = SampleRecord("COM5");
  std::vector<RegEntry> values = StoredValues(stored);
  for (RegEntry& entry : values) {
    // Lowers only ASCII capitals, which covers every name used; the parse must still find each
    // value and read the full record.
    for (char& c : entry.name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  TvCOMInfo read;
  ASSERT_EQ(ParseRecordValues(values, ServiceNameSource::kFriendlyName, &read),
            RecordRead::kComplete);
  EXPECT_EQ(read, stored);
}

TEST(PortRecordValuesTest, EachFamilyTakesTheServiceNameFromItsOwnValue) {
  const auto friendly = RegValue::Text("Fax auf Nokia an COM5");
  const struct {
    std::optional<RegValue> service_name;
    ServiceNameSource source;
    RecordRead result;
    const char* expected;
  } cases[] = {
      {RegValue::Text("Modem"), ServiceNameSource::kFriendlyName, RecordRead::kComplete, "Fax"},
      {RegValue::Dword(1), ServiceNameSource::kFriendlyName, RecordRead::kComplete, "Fax"},
      {RegValue::Text("Modem"), ServiceNameSource::kServiceNameThenFriendlyName,
       RecordRead::kComplete, "Modem"},
      {RegValue::Text(""), ServiceNameSource::kServiceNameThenFriendlyName, RecordRead::kComplete,
       "Fax"},
      {std::nullopt, ServiceNameSource::kServiceNameThenFriendlyName, RecordRead::kComplete, "Fax"},
      {RegValue::Dword(1), ServiceNameSource::kServiceNameThenFriendlyName, RecordRead::kAborted,
       ""},
  };
  for (const auto& c : cases) {
    // Only FRIENDLYNAME and possibly ServiceName are given. With kFriendlyName the name is the
    // leading "Fax" of FRIENDLYNAME, and a ServiceName of any kind is ignored. With
    // kServiceNameThenFriendlyName a non-empty text ServiceName wins, and an empty or missing one
    // falls back to FRIENDLYNAME. A Dword aborts and leaves ServiceName empty.
    std::vector<RegEntry> values = {{"FRIENDLYNAME", friendly}};
    if (c.service_name) values.push_back({"ServiceName", *c.service_name});
    TvCOMInfo read;
    EXPECT_EQ(ParseRecordValues(values, c.source, &read), c.result);
    EXPECT_EQ(read.ServiceName, c.expected);
  }
}

}  // namespace
}  // namespace vornik
