/*
 * Walks a GetManagedObjects reply (object path to interface to property dictionary) by hand with
 * sdbus-c++'s low-level reading calls. Each property's variant becomes a BusValue, and the visitor
 * is called once for each object and interface.
 */
#include "vornikctl/managed_objects.h"

namespace vornik::ctl {
namespace {

template <typename T>
BusValue ReadInVariant(sdbus::Message& message, const std::string& signature) {
  T value{};
  message.enterVariant(signature);
  message >> value;
  message.exitVariant();
  return value;
}

BusValue ReadVariant(sdbus::Message& message) {
  std::string type;
  std::string contents;
  message.peekType(type, contents);
  // Only bool, int32, uint32, string, object path and string map are decoded; any other variant is
  // read whole and becomes monostate, so reading goes on at the next entry.
  if (contents == "b") return ReadInVariant<bool>(message, contents);
  if (contents == "i") return ReadInVariant<std::int32_t>(message, contents);
  if (contents == "u") return ReadInVariant<std::uint32_t>(message, contents);
  if (contents == "s") return ReadInVariant<std::string>(message, contents);
  if (contents == "o") {
    sdbus::ObjectPath path;
    message.enterVariant(contents);
    message >> path;
    message.exitVariant();
    // Object paths come out as plain strings.
    return std::string(path);
  }
  if (contents == "a{ss}") return ReadInVariant<std::map<std::string, std::string>>(message, contents);
  sdbus::Variant skipped;
  message >> skipped;
  return std::monostate{};
}

// Reads the dictionary entries of signature {`entry`} at the message's position, calling
// `read` inside each entry.
template <typename Read>
void ReadDictionary(sdbus::Message& message, const std::string& entry, Read read) {
  if (!message.enterContainer("{" + entry + "}")) return;
  while (message.enterDictEntry(entry)) {
    read();
    message.exitDictEntry();
  }
  // enterDictEntry failing at the end of the array leaves a failure flag set on the message;
  // clearing it lets exitContainer and the reads that follow go on.
  message.clearFlags();
  message.exitContainer();
}

}  // namespace

void ReadManagedObjects(sdbus::Message& reply, const BusInterfaceVisitor& visit) {
  sdbus::ObjectPath path;
  std::string interface;
  BusProperties properties;
  ReadDictionary(reply, "oa{sa{sv}}", [&] {
    reply >> path;
    ReadDictionary(reply, "sa{sv}", [&] {
      reply >> interface;
      // Reused for every interface and cleared before each, so a visitor must copy what it keeps.
      properties.clear();
      ReadDictionary(reply, "sv", [&] {
        std::string name;
        reply >> name;
        properties.emplace_back(std::move(name), ReadVariant(reply));
      });
      visit(path, interface, properties);
    });
  });
}

}  // namespace vornik::ctl
