#pragma once
// Keys and signatures made by Debian's `minisign`, so the verifier is checked against the
// real tool rather than against itself.
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::test {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct MinisignKeyPair {
  std::filesystem::path public_file;
  std::filesystem::path secret_file;
  std::string public_text;  // the .pub file
  // The updater's form of the key: the .pub text base64-encoded.
  [[nodiscard]] std::string setting() const;
  // The key id from the .pub comment line, as minisign prints it.
  [[nodiscard]] std::string key_id() const;
};

// Generates a password-less key pair in `dir` named `name`; throws on failure.
MinisignKeyPair make_key_pair(const std::filesystem::path& dir, const std::string& name);

// Signs `file` and returns the .minisig text. `legacy` asks for the raw "Ed" form instead of
// the prehashed default.
std::string sign_file(const MinisignKeyPair& key, const std::filesystem::path& file, bool legacy = false,
                      const std::string& trusted_comment = "");

// What a release record carries for `bytes`: the base64 of their .minisig text, signed with
// `trusted_comment` (the bytes are written to a file in `dir` to be signed).
std::string record_signature(const MinisignKeyPair& key, const std::filesystem::path& dir, std::string_view bytes,
                             const std::string& trusted_comment, bool legacy = false);

std::string base64(std::string_view bytes);
void unset_env(const char* name);
std::string read_file(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, std::string_view bytes);

// The start of an ELF program (little-endian) of the given class (1: 32-bit, 2: 64-bit) and
// machine number, followed by `payload`: enough for the updater to tell whom it is for.
std::string elf_program(int elf_class, unsigned machine, std::string_view payload);
// The same for the machine of a "linux-<arch>" target ("linux-x86_64", "linux-aarch64").
std::string elf_program_for(std::string_view target, std::string_view payload);

}  // namespace velmora::test
