/*
 * Converts the parsed attribute lists of an SDP answer into driver service records. Each record's
 * flat sequence of ID and value pairs is first indexed into a map of pointers into the DataElement
 * tree, so the tree must outlive every lookup. ReadRecord then reads the handle, the first class
 * UUID and the texts at the primary language's base, and classifies the record from its class UUID
 * and protocol descriptors. A record that is not an even sequence of 2-byte IDs and values fails
 * the whole answer, while a malformed single attribute only leaves its field at the default.
 */
#include "bluez/sdp_record_reader.h"

#include <algorithm>
#include <map>

namespace vornik::bluez {
namespace {

// Attribute IDs.
constexpr std::uint16_t kServiceRecordHandle = 0x0000;
constexpr std::uint16_t kServiceClassIdList = 0x0001;
constexpr std::uint16_t kProtocolDescriptorList = 0x0004;
constexpr std::uint16_t kLanguageBaseAttributeIdList = 0x0006;
constexpr std::uint16_t kAdditionalProtocolDescriptorLists = 0x000D;
constexpr std::uint16_t kSupportedFormatsList = 0x0303;
constexpr std::uint16_t kDefaultLanguageBase = 0x0100;
// Offsets of the texts from the language base.
constexpr std::uint16_t kServiceNameOffset = 0;
constexpr std::uint16_t kServiceDescriptionOffset = 1;
constexpr std::uint16_t kProviderNameOffset = 2;

// Protocol and service class UUIDs (16-bit aliases).
constexpr std::uint16_t kRfcomm = 0x0003;
constexpr std::uint16_t kHardcopyControlChannel = 0x0012;
constexpr std::uint16_t kHardcopyDataChannel = 0x0014;
constexpr std::uint16_t kHardcopyNotification = 0x0016;
constexpr std::uint16_t kL2cap = 0x0100;
constexpr std::uint16_t kRfcommPsm = 0x0003;  // fixed; lists seldom name it
constexpr std::uint16_t kObexObjectPush = 0x1105;
constexpr std::uint16_t kFirstHcrpClass = 0x1125;  // print, scan and the generic HCRP service
constexpr std::uint16_t kLastHcrpClass = 0x1127;

// IANA character set number of ISO 8859-1; 106 (UTF-8) and anything else pass through as UTF-8.
constexpr std::uint16_t kLatin1Encoding = 4;

using Attributes = std::map<std::uint16_t, const DataElement*>;

std::optional<Attributes> ReadAttributes(const DataElement& record) {
  // Attribute lists alternate IDs and values, so an odd item count cannot be read as pairs.
  if (!record.IsSequence() || record.items.size() % 2 != 0) return std::nullopt;
  Attributes attributes;
  for (std::size_t i = 0; i < record.items.size(); i += 2) {
    const auto id = record.items[i].Unsigned(2);
    // The ID's encoding must be exactly 2 bytes long; it is not enough for the value to fit in 16
    // bits.
    if (!id || record.items[i].bytes.size() != 2) return std::nullopt;
    // emplace keeps the first value when an ID repeats, so later duplicates are ignored.
    attributes.emplace(static_cast<std::uint16_t>(*id), &record.items[i + 1]);
  }
  return attributes;
}

const DataElement* Find(const Attributes& attributes, std::uint16_t id) {
  const auto found = attributes.find(id);
  return found == attributes.end() ? nullptr : found->second;
}

// The 16-bit alias of a UUID on the base UUID, or nothing for any other UUID.
std::optional<std::uint16_t> Alias16(const driver::Uuid& uuid) {
  driver::Uuid rest = uuid;
  // Zeroing bytes 2 and 3 of the copy lets a single comparison test every other byte against the
  // base UUID. A UUID that matches the base elsewhere and has 0x11 and 0x05 in those bytes gives
  // the alias 0x1105.
  rest[2] = rest[3] = 0;
  if (rest != driver::kBluetoothBaseUuid) return std::nullopt;
  return static_cast<std::uint16_t>(uuid[2] << 8 | uuid[3]);
}

std::optional<std::uint16_t> Uuid16(const DataElement& element) {
  const auto uuid = element.Uuid128();
  return uuid ? Alias16(*uuid) : std::nullopt;
}

// One protocol stack of a descriptor list: the L2CAP PSM, the protocol right above L2CAP and
// the RFCOMM channel, where the list names them.
struct ProtocolStack {
  std::uint16_t psm = 0;
  std::optional<std::uint16_t> above_l2cap;
  std::uint8_t rfcomm_channel = 0;
};

ProtocolStack ReadStack(const DataElement& list) {
  ProtocolStack stack;
  // An alternative of stacks: the first is the one to use.
  const DataElement* chosen = &list;
  // Only the first alternative is read. An empty alternative stays chosen, then fails the sequence
  // check and gives a default stack.
  if (list.type == DataElementType::kAlternative && !list.items.empty()) chosen = &list.items[0];
  if (!chosen->IsSequence()) return stack;
  bool after_l2cap = false;
  for (const DataElement& descriptor : chosen->items) {
    // Descriptors that are not non-empty sequences, or whose protocol UUID has no 16-bit alias,
    // are skipped and the walk goes on.
    if (!descriptor.IsSequence() || descriptor.items.empty()) continue;
    const auto protocol = Uuid16(descriptor.items[0]);
    if (!protocol) continue;
    const DataElement* parameter = descriptor.items.size() > 1 ? &descriptor.items[1] : nullptr;
    // This is set from the first readable protocol after L2CAP only. For L2CAP, then RFCOMM, then
    // OBEX, above_l2cap ends up as RFCOMM.
    if (after_l2cap && !stack.above_l2cap) stack.above_l2cap = *protocol;
    if (*protocol == kL2cap) {
      after_l2cap = true;
      // A missing or unreadable PSM leaves 0 here, which the RFCOMM default below can replace.
      if (parameter) stack.psm = static_cast<std::uint16_t>(parameter->Unsigned(2).value_or(0));
    } else if (*protocol == kRfcomm && parameter) {
      stack.rfcomm_channel = static_cast<std::uint8_t>(parameter->Unsigned(1).value_or(0));
    }
  }
  // When L2CAP named no PSM but RFCOMM sits right above it, the fixed RFCOMM PSM is filled in. The
  // comparison is false when nothing followed L2CAP.
  if (stack.psm == 0 && stack.above_l2cap == kRfcomm) stack.psm = kRfcommPsm;
  return stack;
}

std::vector<ProtocolStack> AdditionalStacks(const DataElement* lists) {
  std::vector<ProtocolStack> stacks;
  if (lists == nullptr || !lists->IsSequence()) return stacks;
  // Each additional list is read the same way, including taking the first alternative; a list that
  // is not a sequence gives a default stack.
  for (const DataElement& list : lists->items) stacks.push_back(ReadStack(list));
  return stacks;
}

std::string Latin1ToUtf8(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // ASCII bytes pass through unchanged, and each byte from 0x80 to 0xFF becomes two UTF-8 bytes;
    // for example, 0xE9 gives 0xC3 0xA9.
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      out.push_back(static_cast<char>(0xC0 | byte >> 6));
      out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return out;
}

struct Language {
  std::uint16_t base = kDefaultLanguageBase;
  // An encoding of 0 means none was read, so texts pass through without conversion.
  std::uint16_t encoding = 0;
};

// The primary language is the first triplet (language, encoding, base).
Language PrimaryLanguage(const DataElement* list) {
  Language language;
  if (list == nullptr || !list->IsSequence() || list->items.size() < 3) return language;
  const auto encoding = list->items[1].Unsigned(2);
  const auto base = list->items[2].Unsigned(2);
  // Both the encoding and the base must read as numbers, or the default base 0x0100 and encoding 0
  // stay. The language code in the first item is not checked.
  if (encoding && base) {
    language.encoding = static_cast<std::uint16_t>(*encoding);
    language.base = static_cast<std::uint16_t>(*base);
  }
  return language;
}

std::string TextAttribute(const Attributes& attributes, const Language& language,
                          std::uint16_t offset) {
  // The attribute ID is the base plus the offset, truncated to 16 bits. With the default base,
  // name, description and provider are 0x0100, 0x0101 and 0x0102.
  const DataElement* element = Find(attributes, static_cast<std::uint16_t>(language.base + offset));
  if (element == nullptr) return {};
  // An element that is not text gives an empty string, the same as a missing attribute.
  std::string text = element->Text().value_or("");
  return language.encoding == kLatin1Encoding ? Latin1ToUtf8(text) : text;
}

// Bits of the supported formats mask by format code: 0x01 vCard 2.1 … 0x06 vMessage.
std::uint32_t SupportedFormats(const DataElement* list) {
  std::uint32_t formats = 0;
  if (list == nullptr || !list->IsSequence()) return formats;
  for (const DataElement& format : list->items) {
    const auto code = format.Unsigned(1);
    // Codes outside 1 to 6 are ignored. Code 3 sets bit 2, so codes 1 and 3 together give 0x5.
    if (code && *code >= 1 && *code <= 6) formats |= 1u << (*code - 1);
  }
  return formats;
}

void ReadHcrpChannels(const ProtocolStack& primary, const std::vector<ProtocolStack>& additional,
                      driver::ServiceRecord& record) {
  auto take = [&record](const ProtocolStack& stack) {
    if (!stack.above_l2cap) return;
    // A stack whose protocol above L2CAP is none of the three Hardcopy channels sets nothing.
    // Because take runs on the primary stack first, a matching additional stack overwrites the
    // primary one's PSM.
    switch (*stack.above_l2cap) {
      case kHardcopyControlChannel:
        record.control_psm = stack.psm;
        break;
      case kHardcopyDataChannel:
        record.data_psm = stack.psm;
        break;
      case kHardcopyNotification:
        record.notification_psm = stack.psm;
        break;
      default:
        break;
    }
  };
  take(primary);
  for (const ProtocolStack& stack : additional) take(stack);
}

driver::ServiceRecord ReadRecord(const Attributes& attributes) {
  driver::ServiceRecord record;
  if (const DataElement* handle = Find(attributes, kServiceRecordHandle)) {
    // A missing or unreadable handle leaves 0.
    record.handle = handle->Unsigned(4).value_or(0);
  }
  if (const DataElement* classes = Find(attributes, kServiceClassIdList);
      classes != nullptr && classes->IsSequence() && !classes->items.empty()) {
    // Only the first class UUID is read, and it alone decides the record type below.
    record.uuid = classes->items[0].Uuid128().value_or(driver::Uuid{});
  }
  const Language language = PrimaryLanguage(Find(attributes, kLanguageBaseAttributeIdList));
  record.name = TextAttribute(attributes, language, kServiceNameOffset);
  record.description = TextAttribute(attributes, language, kServiceDescriptionOffset);
  record.provider = TextAttribute(attributes, language, kProviderNameOffset);

  const DataElement* descriptors = Find(attributes, kProtocolDescriptorList);
  const ProtocolStack primary = descriptors ? ReadStack(*descriptors) : ProtocolStack{};
  const std::optional<std::uint16_t> service_class = Alias16(record.uuid);
  // HCRP classes are checked first: their PSMs come from the Hardcopy stacks, and psm and scn are
  // not set here even when an RFCOMM channel is present.
  if (service_class && *service_class >= kFirstHcrpClass && *service_class <= kLastHcrpClass) {
    record.type = driver::kServiceTypeHcrp;
    ReadHcrpChannels(primary, AdditionalStacks(Find(attributes, kAdditionalProtocolDescriptorLists)),
                     record);
  } else if (primary.rfcomm_channel != 0) {
    record.psm = primary.psm;
    record.scn = primary.rfcomm_channel;
    // The comparison is false when the class UUID has no 16-bit alias, which gives a plain RFCOMM
    // record.
    if (service_class == kObexObjectPush) {
      record.type = driver::kServiceTypeObexPush;
      record.formats = SupportedFormats(Find(attributes, kSupportedFormatsList));
    } else {
      record.type = driver::kServiceTypeRfcomm;
    }
  } else {
    record.type = driver::kServiceTypeUnknown;
    record.psm = primary.psm;
  }
  return record;
}

}  // namespace

std::optional<std::vector<driver::ServiceRecord>> ReadServiceRecords(const DataElement& attribute_lists) {
  // The top level must be a sequence. An empty sequence gives an empty record list rather than a
  // failure.
  if (!attribute_lists.IsSequence()) return std::nullopt;
  std::vector<driver::ServiceRecord> records;
  for (const DataElement& record : attribute_lists.items) {
    const std::optional<Attributes> attributes = ReadAttributes(record);
    if (!attributes) return std::nullopt;
    records.push_back(ReadRecord(*attributes));
  }
  return records;
}

}  // namespace vornik::bluez
