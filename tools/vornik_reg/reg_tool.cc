/*
 * Implements the vornik-reg command line. RunRegTool parses the arguments into a RegCommand and
 * passes it to one handler per verb. Before overwriting or deleting, a handler asks on `out` and
 * reads the answer from `in`, unless the command is forced. On success it prints the completion
 * line; on failure it reports on `err` and returns 1. Export turns a tree into file bytes through
 * FormatRegFile and EncodeRegFile and writes them through a temporary file. Import goes the other
 * way through DecodeRegFile and ParseRegFile, then passes every edit to a single Registry::Apply
 * call.
 */
#include "vornik_reg/reg_tool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <ostream>
#include <span>
#include <system_error>

#include "platform/fd_io.h"
#include "platform/unique_fd.h"
#include "vornik_reg/reg_command.h"
#include "vornik_reg/reg_file.h"
#include "vornik_reg/reg_query.h"

namespace vornik {
namespace {

using Verb = RegCommand::Verb;

constexpr std::string_view kDone = "The operation completed successfully.\n";
// A .reg file of a registry stand-in is small; this bounds what an import reads into memory.
constexpr std::uintmax_t kLargestImport = 64u << 20;

// Returning 1 lets a handler end with `return Fail(...)` as its exit code.
int Fail(std::ostream& err, std::string_view message) {
  err << "ERROR: " << message << '\n';
  return 1;
}

std::string RegistryProblem(WinError error) {
  switch (error) {
    case kErrorFileNotFound:
      return "The system was unable to find the specified registry key or value.";
    case kErrorInvalidParameter:
      return "Invalid key or value name.";
    case kErrorAccessDenied:
      return "Access is denied.";
    case kErrorBadDatabase:
      return "The registry's database file is damaged, or of a newer version.";
    case kErrorKeyDeleted:
      return "The key was deleted meanwhile.";
    case kErrorTimeout:
      return "The registry stayed locked by another process.";
    default:
      // A code without a message of its own is still shown by number, so no failure is reported
      // without a cause.
      return "Registry access failed with error " + std::to_string(error) + ".";
  }
}

bool Confirm(const std::string& question, std::istream& in, std::ostream& out) {
  out << question << " (Yes/No)? " << std::flush;
  std::string answer;
  const bool answered = static_cast<bool>(std::getline(in, answer));
  // When input ends before an answer, a line break closes the question's line, and the missing
  // answer counts as no.
  if (!answered) out << '\n';
  return answered && IsYesAnswer(answer);
}

int Cancelled(std::ostream& err) {
  err << "The operation was cancelled; nothing was changed.\n";
  return 1;
}

std::string ValueDisplayName(const std::string& name) { return name.empty() ? "(Default)" : name; }

int Query(const RegCommand& command, Registry& registry, std::ostream& out, std::ostream& err) {
  std::vector<RegKeyContents> tree;
  // ReadTree fills `tree` with the key and everything below it; a missing key fails here with the
  // registry's own code.
  if (WinError e = registry.ReadTree(command.key.root, command.key.path, &tree);
      e != kErrorSuccess) {
    return Fail(err, RegistryProblem(e));
  }
  std::string text;
  // FormatQuery is false only when a named value was found in no listed key, and that is reported
  // like a missing key.
  if (!FormatQuery(command.key.root, tree, command.value_name, command.recursive, &text)) {
    return Fail(err, RegistryProblem(kErrorFileNotFound));
  }
  out << text;
  return 0;
}

int Add(const RegCommand& command, Registry& registry, std::istream& in, std::ostream& out,
        std::ostream& err) {
  const RegKeyName& name = command.key;
  if (!command.value_name) {
    RegKey key;
    if (WinError e = key.Create(registry, name.root, name.path); e != kErrorSuccess) {
      return Fail(err, RegistryProblem(e));
    }
    out << kDone;
    return 0;
  }
  RegKey key;
  const WinError opened = key.Open(registry, name.root, name.path);
  // A key that does not exist yet is no error here: it has no value to overwrite, so the question
  // is skipped and the edit goes straight to Apply.
  if (opened != kErrorSuccess && opened != kErrorFileNotFound) {
    return Fail(err, RegistryProblem(opened));
  }
  if (opened == kErrorSuccess && key.HasValue(*command.value_name) && !command.force &&
      !Confirm("Value " + ValueDisplayName(*command.value_name) + " exists, overwrite", in, out)) {
    return Cancelled(err);
  }
  // The value is set through a one-element edit list passed to Registry::Apply, the same call an
  // import uses, rather than through the opened key.
  const RegEdit edit{RegEdit::Op::kSetValue, name.root, name.path, *command.value_name,
                     command.value};
  if (WinError e = registry.Apply({&edit, 1}); e != kErrorSuccess) {
    return Fail(err, RegistryProblem(e));
  }
  out << kDone;
  return 0;
}

int Delete(const RegCommand& command, Registry& registry, std::istream& in, std::ostream& out,
           std::ostream& err) {
  RegKey key;
  // The key is opened with full access because deleting a value and deleting the tree both change
  // it; a missing key stops before any question is asked.
  if (WinError e = key.Open(registry, command.key.root, command.key.path, RegAccess::kAllAccess);
      e != kErrorSuccess) {
    return Fail(err, RegistryProblem(e));
  }
  WinError result = kErrorSuccess;
  if (command.value_name) {
    // A missing value is reported before the question, so the user is never asked to confirm a
    // deletion that cannot happen.
    if (!key.HasValue(*command.value_name)) return Fail(err, RegistryProblem(kErrorFileNotFound));
    if (!command.force &&
        !Confirm("Delete the registry value " + ValueDisplayName(*command.value_name), in, out)) {
      return Cancelled(err);
    }
    result = key.DeleteValue(*command.value_name);
  } else {
    // An empty path is the root itself, and it is refused before the question.
    if (command.key.path.empty()) return Fail(err, "The root of a hive cannot be deleted.");
    if (!command.force &&
        !Confirm("Permanently delete the registry key " + KeyNameText(command.key), in, out)) {
      return Cancelled(err);
    }
    result = key.DeleteTree("");
  }
  if (result != kErrorSuccess) return Fail(err, RegistryProblem(result));
  out << kDone;
  return 0;
}

// Writes a new file beside the target and renames it over the target, so that a failure never
// leaves half a file.
bool WriteFileWhole(const std::string& file, std::string_view bytes, std::string* problem) {
  // The process id keeps this temporary name apart from that of another running instance, and
  // O_EXCL makes the open fail rather than reuse a file that already has the name.
  const std::string part = file + ".part-" + std::to_string(::getpid());
  UniqueFd fd(::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
  const bool written = fd.valid() &&
                       WriteAll(fd.get(), data, -1, std::nullopt) == FdIoStatus::kOk &&
                       ::fsync(fd.get()) == 0;
  // errno is saved before Reset closes the descriptor, since the close may change errno; a failed
  // open, write or fsync is then reported with its own cause.
  const int saved = errno;
  fd.Reset();
  // fsync before rename puts the data on disk before the target's name points at it. If the rename
  // fails, errno is its cause; on either failure the part file is unlinked.
  if (written && ::rename(part.c_str(), file.c_str()) == 0) return true;
  *problem = std::strerror(written ? errno : saved);
  ::unlink(part.c_str());
  return false;
}

int Export(const RegCommand& command, Registry& registry, std::istream& in, std::ostream& out,
           std::ostream& err) {
  std::vector<RegKeyContents> tree;
  if (WinError e = registry.ReadTree(command.key.root, command.key.path, &tree);
      e != kErrorSuccess) {
    return Fail(err, RegistryProblem(e));
  }
  const auto text = FormatRegFile(command.key.root, tree);
  if (!text) return Fail(err, "A key name holds a line break, which a .reg file cannot carry.");
  const auto bytes = EncodeRegFile(*text);
  if (!bytes) return Fail(err, "The registry holds text that is not valid Unicode.");
  // With `ignored`, exists() reports false on an error, so a file that cannot be checked is
  // written without asking.
  std::error_code ignored;
  if (std::filesystem::exists(command.file, ignored) && !command.force &&
      !Confirm("File " + command.file + " already exists. Overwrite", in, out)) {
    return Cancelled(err);
  }
  std::string problem;
  if (!WriteFileWhole(command.file, *bytes, &problem)) {
    return Fail(err, "Cannot write " + command.file + ": " + problem);
  }
  out << kDone;
  return 0;
}

int Import(const RegCommand& command, Registry& registry, std::ostream& out, std::ostream& err) {
  std::error_code size_error;
  const std::uintmax_t size = std::filesystem::file_size(command.file, size_error);
  // The size is checked before reading, so an oversized file is refused without being loaded. A
  // size error is reported below, together with an open failure.
  if (!size_error && size > kLargestImport) {
    return Fail(err, command.file + " is too large for a registry file.");
  }
  std::ifstream stream(command.file, std::ios::binary);
  if (size_error || !stream) {
    return Fail(err, "Cannot read " + command.file + ": " +
                         (size_error ? size_error.message() : std::strerror(errno)));
  }
  const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  const auto text = DecodeRegFile(bytes);
  if (!text) return Fail(err, command.file + " is neither UTF-16 with byte order mark nor UTF-8.");
  RegFileError problem;
  const auto edits = ParseRegFile(*text, &problem);
  if (!edits) {
    return Fail(err, command.file + ":" + std::to_string(problem.line) + ": " + problem.message);
  }
  // Apply gets the edits only after the whole file has parsed, so a syntax error on any line
  // changes nothing.
  if (WinError e = registry.Apply(*edits); e != kErrorSuccess) {
    return Fail(err, RegistryProblem(e) + " Nothing of " + command.file + " was imported.");
  }
  out << kDone;
  return 0;
}

}  // namespace

int RunRegTool(std::span<const std::string> args, Registry& registry, std::istream& in,
               std::ostream& out, std::ostream& err) {
  std::string problem;
  const auto command = ParseRegCommand(args, &problem);
  if (!command) {
    err << "ERROR: " << problem << "\nType \"vornik-reg /?\" for usage.\n";
    return 1;
  }
  switch (command->verb) {
    case Verb::kHelp:
      out << kRegUsage;
      return 0;
    case Verb::kQuery:
      return Query(*command, registry, out, err);
    case Verb::kAdd:
      return Add(*command, registry, in, out, err);
    case Verb::kDelete:
      return Delete(*command, registry, in, out, err);
    case Verb::kExport:
      return Export(*command, registry, in, out, err);
    case Verb::kImport:
      return Import(*command, registry, out, err);
  }
  // Reached only for a verb that none of the cases above handles.
  return 1;
}

}  // namespace vornik
