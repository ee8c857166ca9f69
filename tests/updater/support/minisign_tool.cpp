/*
 * Drives the minisign program to make the keys and signatures of the updater tests, and builds the
 * small programs they sign. A key or signature request becomes one quoted shell command for run(),
 * which throws unless the command succeeds; the result is then read back from the file minisign
 * wrote. record_signature() chains the steps: bytes to a file, file to .minisig text, text to
 * base64. On Windows the same commands reach a Linux shell through Wine, so paths are translated
 * while they are quoted.
 */
#include "support/minisign_tool.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#endif

namespace velmora::test {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32

// Under Wine a Windows program can start the Linux `minisign`: it gets Linux paths.
std::string unix_path(const fs::path& p) {
  using ToUnix = char*(__cdecl*)(const wchar_t*);
  // Looked up once. Wine's kernel32 exports this function and Microsoft's does not, so null means
  // there is no Wine.
  static const auto to_unix =
      reinterpret_cast<ToUnix>(reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (to_unix == nullptr) throw std::runtime_error("the Windows tests sign with Debian's minisign and so run under Wine");
  char* name = to_unix(fs::absolute(p).wstring().c_str());
  if (name == nullptr) throw std::runtime_error("no Linux path for " + p.string());
  // The name is copied before its buffer goes back to the process heap, which the caller has to
  // do.
  std::string out(name);
  ::HeapFree(::GetProcessHeap(), 0, name);
  return out;
}

// Within single quotes sh takes every character literally except the quote itself, so that one
// closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
std::string quoted(const fs::path& p) { return quoted(unix_path(p)); }

// Wine starts a Linux program detached, without an exit status to wait for: the command
// runs in a shell that writes its status into a file, which is awaited.
void run(const std::string& command) {
  const fs::path marker = fs::temp_directory_path() / ("velmora-minisign-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                                       std::to_string(::GetTickCount64()) + ".status");
  // The status goes to a .tmp name and is then renamed, so the marker appears with its content
  // already in it. Input comes from /dev/null, so a prompt cannot hang the command.
  const std::string script =
      command + " </dev/null >/dev/null 2>&1; echo $? > " + quoted(marker) + ".tmp; mv " + quoted(marker) + ".tmp " + quoted(marker);
  std::string line = "Z:/bin/sh -c \"";
  // The script travels as one double-quoted argument, which a bare double quote inside it would
  // end early.
  for (char c : script) {
    if (c == '"' || c == '\\') line += '\\';
    line += c;
  }
  line += "\"";
  std::wstring wline(line.begin(), line.end());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into its command line, hence the mutable buffer.
  if (!::CreateProcessW(nullptr, wline.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
    throw std::runtime_error("cannot start /bin/sh for: " + command);
  }
  if (pi.hThread != nullptr) ::CloseHandle(pi.hThread);
  if (pi.hProcess != nullptr) ::CloseHandle(pi.hProcess);
  std::string status;
  // Polls at most 600 times with 50 ms between, about 30 seconds. An empty read counts as not
  // ready yet.
  for (int i = 0; i < 600 && status.empty(); ++i) {
    if (fs::exists(marker)) status = read_file(marker);
    if (status.empty()) ::Sleep(50);
  }
  std::error_code ec;
  fs::remove(marker, ec);
  // The first character is enough, since the shell prints the status without leading zeros: "0" is
  // success, "127" is not. A status that never came counts as a failure too.
  if (status.empty() || status.front() != '0') {
    throw std::runtime_error("command failed (is Debian's minisign installed?): " + command);
  }
}

#else

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void run(const std::string& command) {
  const std::string full = command + " </dev/null >/dev/null 2>&1";
  // The result is 0 only when the shell ran and the command exited with 0; a shell that could not
  // be started gives a nonzero value as well.
  if (std::system(full.c_str()) != 0) {
    throw std::runtime_error("command failed (is Debian's minisign installed?): " + command);
  }
}

#endif

}  // namespace

TempDir::TempDir() {
#ifdef _WIN32
  static std::atomic<unsigned> counter{0};
  // create_directory() returns false when the folder already exists, so the loop goes on to the
  // next counter value until the folder is one that this object made itself.
  for (;;) {
    path_ = fs::temp_directory_path() / ("velmora-updater-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++) +
                                         "-" + std::to_string(::GetTickCount64()));
    if (fs::create_directory(path_)) break;
  }
#else
  std::string pattern = (fs::temp_directory_path() / "velmora-updater-XXXXXX").string();
  // mkdtemp creates the folder and writes the chosen letters over the X's in place, so afterwards
  // pattern holds the real name.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
#endif
}

TempDir::~TempDir() {
  // With an error code the removal cannot throw out of the destructor; what cannot be deleted
  // stays behind.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string MinisignKeyPair::setting() const { return base64(public_text); }

std::string MinisignKeyPair::key_id() const {
  // The id is the last word of the first line: a line ending in "public key 0123ABCD" gives
  // "0123ABCD". Without a space, rfind() + 1 wraps to 0 and the whole line is returned.
  const auto first_line = public_text.substr(0, public_text.find('\n'));
  return first_line.substr(first_line.rfind(' ') + 1);
}

// The secret key stays on disk and is passed on by path, so `dir` has to outlive every use of the
// pair for signing.
MinisignKeyPair make_key_pair(const fs::path& dir, const std::string& name) {
  MinisignKeyPair key;
  key.public_file = dir / (name + ".pub");
  key.secret_file = dir / (name + ".key");
  run(std::string(VELMORA_MINISIGN) + " -G -W -f -p " + quoted(key.public_file) + " -s " + quoted(key.secret_file));
  key.public_text = read_file(key.public_file);
  return key;
}

std::string sign_file(const MinisignKeyPair& key, const fs::path& file, bool legacy, const std::string& trusted_comment) {
  const fs::path out = file.string() + ".minisig";
  std::string command = std::string(VELMORA_MINISIGN) + " -S" + (legacy ? " -l" : "") + " -s " + quoted(key.secret_file) + " -m " +
                        quoted(file) + " -x " + quoted(out);
  // Without -t minisign writes a comment of its own, so an empty string here asks for that default
  // and not for an empty comment.
  if (!trusted_comment.empty()) command += " -t " + quoted(trusted_comment);
  run(command);
  return read_file(out);
}

std::string record_signature(const MinisignKeyPair& key, const fs::path& dir, std::string_view bytes, const std::string& trusted_comment,
                             bool legacy) {
  // The name is fixed, so each call in the same `dir` overwrites the last file and its .minisig.
  // Earlier results stay valid because they are returned as text.
  const auto file = dir / "to-sign";
  write_file(file, bytes);
  return base64(sign_file(key, file, legacy, trusted_comment));
}

void unset_env(const char* name) {
#ifdef _WIN32
  ::_putenv_s(name, "");
#else
  ::unsetenv(name);
#endif
}

std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts to unsigned char matter: a byte of 0x80 or more could otherwise be negative and
    // spoil the bits of its neighbours.
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
  }
  // One or two bytes are left over. "Ma" gives v = 0x4D6100 and so "TWE="; a single byte gives two
  // letters and "==".
  if (const auto rest = bytes.size() - i; rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// A file that cannot be opened reads as an empty string, without an exception. Binary mode keeps
// line ends as they are, which signed bytes depend on.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string elf_program(int elf_class, unsigned machine, std::string_view payload) {
  std::string header(64, '\0');
  // The literal is in two pieces because E is a hex digit and would otherwise be taken into the
  // \x7f escape.
  header.replace(0, 4,
                 "\x7f"
                 "ELF");
  header[4] = static_cast<char>(elf_class);
  header[5] = 1;   // little-endian
  header[6] = 1;   // ELF version
  header[16] = 2;  // an executable
  // The machine number is stored low byte first: 183 becomes 0xB7, 0x00.
  header[18] = static_cast<char>(machine & 0xFF);
  header[19] = static_cast<char>(machine >> 8);
  return header + std::string(payload);
}

std::string elf_program_for(std::string_view target, std::string_view payload) {
  if (target.ends_with("-aarch64")) return elf_program(2, 183, payload);
  if (target.ends_with("-i686")) return elf_program(1, 3, payload);
  if (target.ends_with("-armv7")) return elf_program(1, 40, payload);
  if (target.ends_with("-riscv64")) return elf_program(2, 243, payload);
  // A target with none of these endings gets the 64-bit class and machine 62.
  return elf_program(2, 62, payload);
}

}  // namespace velmora::test
