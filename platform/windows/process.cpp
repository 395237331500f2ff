/*
 * Starts a child process with its own command line, environment and standard streams.
 * start_process settles everything that is only text first, then opens the stream handles, and
 * calls CreateProcessW last. OwnedHandle holds the handles on the way, so an early return closes
 * what was opened. On success our pipe ends move into the Child, and the child's ends are closed
 * on this side.
 */
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process/command_check.hpp"
#include "platform/windows/creation_flags.hpp"
#include "platform/windows/handles.hpp"
#include "platform/windows/wide.hpp"

namespace qm::platform {

namespace {

// Stands for text that is not UTF-8 and also for batch files, which start_process turns away.
ProcessError invalid_text() {
  return {ProcessError::Step::start, std::make_error_code(std::errc::invalid_argument)};
}

// Sole owner of a handle, closed on destruction; release() hands the duty to the caller and leaves
// null behind.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      close_handle(handle_);
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  ~OwnedHandle() { close_handle(handle_); }

  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, nullptr); }

 private:
  HANDLE handle_ = nullptr;
};

// Quoted so that the child's C runtime splits its command line back into the same arguments.
std::wstring quoted_argument(std::wstring_view arg) {
  // An empty argument has to be written as "" or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    return std::wstring(arg);
  }
  std::wstring quoted = L"\"";
  // Backslashes are counted before they are written, since their meaning depends on what follows:
  // they are literal unless a quote comes next.
  for (auto it = arg.begin();; ++it) {
    std::size_t backslashes = 0;
    while (it != arg.end() && *it == L'\\') {
      ++it;
      ++backslashes;
    }
    if (it == arg.end()) {
      quoted.append(backslashes * 2, L'\\');
      break;
    }
    if (*it == L'"') {
      // Twice the run for the backslashes themselves and one more to escape the quote: one
      // backslash before a quote becomes three.
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    quoted.push_back(*it);
  }
  quoted.push_back(L'"');
  return quoted;
}

// Batch files are run by cmd.exe, which reads the command line by rules of its own.
bool runs_through_shell(const std::filesystem::path& program) {
  std::wstring extension = program.extension().wstring();
  // Windows ignores case in extensions, so run.BAT must match as well.
  std::ranges::transform(extension, extension.begin(), [](wchar_t c) { return std::towlower(c); });
  return extension == L".bat" || extension == L".cmd";
}

std::optional<std::wstring> command_line(const std::filesystem::path& program,
                                         const std::vector<std::string>& args) {
  // The program's own name is read without escapes; a Windows path cannot hold a quote.
  std::wstring line = L"\"" + program.wstring() + L"\"";
  for (const auto& arg : args) {
    auto wide = widen(arg);
    if (!wide) return std::nullopt;
    line += L' ';
    line += quoted_argument(*wide);
  }
  return line;
}

// Hidden entries such as "=C:=C:\games" begin with "=", which belongs to their name.
std::wstring_view entry_name(std::wstring_view entry) {
  // Searching from the second character gives "PATH" for "PATH=C:\bin" and "=C:" for
  // "=C:=C:\games".
  return entry.substr(0, entry.find(L'=', 1));
}

// TRUE asks for a comparison without regard to case. The result is one of the CSTR_ constants, not
// a negative, zero or positive number.
int compare_names(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE);
}

using WideEntries = std::vector<std::pair<std::wstring, std::wstring>>;

std::optional<WideEntries> widened_extras(const Command& command) {
  WideEntries extras;
  for (const auto& [name, value] : command.extra_env) {
    auto wide_name = widen(name);
    auto wide_value = widen(value);
    if (!wide_name || !wide_value) return std::nullopt;
    extras.emplace_back(std::move(*wide_name), std::move(*wide_value));
  }
  return extras;
}

// The launcher's environment with the extra entries in place, sorted by name without regard to
// case as the system expects, each entry ended by a NUL and the block by one more.
std::wstring environment_block(const WideEntries& extras) {
  // The predicate holds a view of the name, so it must be used while that text exists.
  const auto named = [](std::wstring_view name) {
    return [name](const auto& extra) { return compare_names(extra.first, name) == CSTR_EQUAL; };
  };
  std::vector<std::wstring> entries;
  if (wchar_t* own = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = own; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      // An own entry gives way to an extra of the same name in any case: an extra "Path" drops
      // "PATH=...".
      if (std::ranges::none_of(extras, named(entry_name(entry)))) entries.emplace_back(entry);
    }
    ::FreeEnvironmentStringsW(own);
  }
  for (auto it = extras.begin(); it != extras.end(); ++it) {
    // Of extras with the same name the last wins: A=1 followed by a=2 leaves only a=2.
    if (std::none_of(std::next(it), extras.end(), named(it->first))) {
      entries.push_back(it->first + L"=" + it->second);
    }
  }
  std::ranges::sort(entries, [](const std::wstring& a, const std::wstring& b) {
    return compare_names(entry_name(a), entry_name(b)) == CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const auto& entry : entries) {
    block += entry;
    block.push_back(L'\0');
  }
  // A block without entries still needs two NULs.
  if (entries.empty()) block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

// Our end of one piped stream, and the handle the child inherits for it.
struct StreamEnds {
  OwnedHandle ours;
  OwnedHandle childs;
};

// Gives both ends for a pipe, but only the child's end for the null device or an inherited stream.
// Both ends are empty when the launcher has no usable handle to pass on, which is not an error.
std::expected<StreamEnds, ProcessError> place_stream(DWORD which, StreamMode mode) {
  const bool child_reads = which == STD_INPUT_HANDLE;
  if (mode == StreamMode::pipe) {
    // Both ends start out not inheritable and only the child's is switched over below. A child
    // that inherited the write end of its own input would never see that input end.
    SECURITY_ATTRIBUTES private_ends{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!::CreatePipe(&read, &write, &private_ends, 0)) {
      return std::unexpected(last_error(ProcessError::Step::start));
    }
    OwnedHandle read_end(read);
    OwnedHandle write_end(write);
    // The child reads from its standard input and writes to the other two, so the ends swap roles.
    StreamEnds ends = child_reads ? StreamEnds{std::move(write_end), std::move(read_end)}
                                  : StreamEnds{std::move(read_end), std::move(write_end)};
    if (!::SetHandleInformation(ends.childs.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
      return std::unexpected(last_error(ProcessError::Step::start));
    }
    return ends;
  }
  if (mode == StreamMode::null) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE nul = ::CreateFileW(L"NUL", child_reads ? GENERIC_READ : GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                               nullptr);
    if (nul == INVALID_HANDLE_VALUE) return std::unexpected(last_error(ProcessError::Step::start));
    return StreamEnds{OwnedHandle(), OwnedHandle(nul)};
  }
  // A program without a console may have no standard handle to pass on.
  HANDLE own = ::GetStdHandle(which);
  if (own == nullptr || own == INVALID_HANDLE_VALUE) return StreamEnds{};
  HANDLE copy = nullptr;
  // Makes an inheritable copy instead of changing the launcher's own handle, which other code may
  // be using; the copy can then be closed like any other end.
  if (!::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
    return StreamEnds{};
  }
  return StreamEnds{OwnedHandle(), OwnedHandle(copy)};
}

// Limits what the child inherits to its standard streams, whatever else is inheritable.
class InheritedHandles {
 public:
  InheritedHandles() = default;
  ~InheritedHandles() {
    if (list_ != nullptr) ::DeleteProcThreadAttributeList(list_);
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;

  // Call once, before get(). The attribute list keeps a pointer to the handle array rather than a
  // copy, so the array is a member and this object must outlive the CreateProcessW call.
  bool prepare(std::vector<HANDLE> handles) {
    handles_ = std::move(handles);
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    // The call above is expected to fail; it only reports the bytes needed.
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return false;
    // Set only after the list is initialised, because the destructor deletes whatever is set here.
    list_ = list;
    return ::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                       handles_.size() * sizeof(HANDLE), nullptr, nullptr) != 0;
  }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<HANDLE> handles_;
  std::vector<unsigned char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// Drops nulls and repeats, keeping the first of each: handles 5, null, 5 give just 5. An empty
// result tells start_process that there is nothing to inherit.
std::vector<HANDLE> distinct_handles(std::initializer_list<HANDLE> handles) {
  std::vector<HANDLE> distinct;
  for (HANDLE handle : handles) {
    if (handle != nullptr && std::ranges::find(distinct, handle) == distinct.end()) {
      distinct.push_back(handle);
    }
  }
  return distinct;
}

}  // namespace

DWORD creation_flags(bool lists_handles) {
  DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT;
  // The flag has to agree with the size in the start-up record: start_process sets the extended
  // size exactly when it passes a handle list.
  if (lists_handles) flags |= EXTENDED_STARTUPINFO_PRESENT;
  return flags;
}

std::expected<Child, ProcessError> start_process(const Command& command) {
  if (auto refused = check_command(command)) return std::unexpected(*refused);
  // quoted_argument follows the C runtime's rules, which cmd.exe does not share, so arguments
  // could not be passed to a batch file unchanged.
  if (runs_through_shell(command.program)) return std::unexpected(invalid_text());
  std::error_code error;
  // Resolved against the launcher's working folder, so the child's own working_dir has no effect
  // on which program is found.
  const auto program = std::filesystem::absolute(command.program, error);
  if (error) return std::unexpected(ProcessError{ProcessError::Step::start, error});
  std::filesystem::path working_dir;
  if (command.working_dir) {
    working_dir = std::filesystem::absolute(*command.working_dir, error);
    if (error) return std::unexpected(ProcessError{ProcessError::Step::working_dir, error});
  }
  auto line = command_line(program, command.args);
  auto extras = widened_extras(command);
  if (!line || !extras) return std::unexpected(invalid_text());
  // Left absent without extras; CreateProcessW then gets a null pointer and the child inherits the
  // launcher's environment as it is.
  std::optional<std::wstring> environment;
  if (!extras->empty()) environment = environment_block(*extras);

  auto in = place_stream(STD_INPUT_HANDLE, command.in);
  if (!in) return std::unexpected(in.error());
  auto out = place_stream(STD_OUTPUT_HANDLE, command.out);
  if (!out) return std::unexpected(out.error());
  auto err = place_stream(STD_ERROR_HANDLE, command.err);
  if (!err) return std::unexpected(err.error());

  STARTUPINFOEXW startup{};
  // The plain size holds while there is no attribute list; it grows to the extended one below
  // together with the list.
  startup.StartupInfo.cb = sizeof(STARTUPINFOW);
  BOOL inherit = FALSE;
  InheritedHandles inherited;
  auto handles = distinct_handles({in->childs.get(), out->childs.get(), err->childs.get()});
  if (!handles.empty()) {
    if (!inherited.prepare(std::move(handles))) {
      return std::unexpected(last_error(ProcessError::Step::start));
    }
    startup.StartupInfo.cb = sizeof(STARTUPINFOEXW);
    startup.lpAttributeList = inherited.get();
    // With this flag the three handles are taken as given, so a stream without a handle is passed
    // as null.
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = in->childs.get();
    startup.StartupInfo.hStdOutput = out->childs.get();
    startup.StartupInfo.hStdError = err->childs.get();
    inherit = TRUE;
  }

  PROCESS_INFORMATION started{};
  // CreateProcessW may write into the command line, so it gets the mutable buffer of `line`.
  if (!::CreateProcessW(program.c_str(), line->data(), nullptr, nullptr, inherit,
                        creation_flags(inherit != FALSE),
                        environment ? environment->data() : nullptr,
                        command.working_dir ? working_dir.c_str() : nullptr,
                        &startup.StartupInfo, &started)) {
    return std::unexpected(last_error(ProcessError::Step::start));
  }
  ::CloseHandle(started.hThread);
  // Only our ends are released. The child's ends close as `in`, `out` and `err` go out of scope;
  // if this process kept the write end of an output pipe, reading that pipe would never reach its
  // end.
  return Child(Child::Handles{started.hProcess, in->ours.release(), out->ours.release(),
                              err->ours.release()});
}

}  // namespace qm::platform
