/*
 * Finds a newer release and puts it in place of the running program. check() fetches the record,
 * parse_release_record() turns it into a Release or "no update", and the result is kept in last_
 * under the mutex. download_and_install() then takes a Release through local checks, the download,
 * the minisign verification, the comparison of the signed comment with the record, and a check of
 * the program itself before the executable is replaced. An atomic flag admits one download at a
 * time, separately from the mutex. Each step returns its error at once, so later steps can rely on
 * the earlier ones.
 */
#include "shell/updater/updater.h"

#include <cstdlib>
#include <vector>

#include "base/version.h"
#include "shell/updater/http_fetch.h"
#include "shell/updater/install.h"
#include "shell/updater/minisign.h"
#include "shell/updater/version.h"

#ifndef VELMORA_UPDATE_ENDPOINT
#define VELMORA_UPDATE_ENDPOINT ""
#endif
#ifndef VELMORA_UPDATE_PUBKEY
#define VELMORA_UPDATE_PUBKEY ""
#endif

namespace velmora::updater {
namespace {

std::string env_or(const char* name, std::string fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

AppError record_error(const std::string& what) { return AppError::of<Err::UpdateRecordInvalid>(what); }

// Clears the in-progress flag however the download ends.
class DownloadSlot {
 public:
  // Of two simultaneous callers, one changes the flag from false to true and owns the slot; the
  // other finds true, the exchange fails and owned_ stays false.
  explicit DownloadSlot(std::atomic<bool>& flag) : flag_(flag) {
    bool expected = false;
    owned_ = flag_.compare_exchange_strong(expected, true);
  }
  // A copy would clear the flag a second time, possibly while a later download holds it.
  DownloadSlot(const DownloadSlot&) = delete;
  DownloadSlot& operator=(const DownloadSlot&) = delete;
  ~DownloadSlot() {
    // A caller that was turned away must leave the flag alone, or it would open the slot while the
    // first download still runs.
    if (owned_) flag_.store(false);
  }
  [[nodiscard]] bool owned() const { return owned_; }

 private:
  std::atomic<bool>& flag_;
  bool owned_ = false;
};

}  // namespace

// Defining VELMORA_TEST_HOOKS as 0 counts as off, just like leaving it undefined.
bool build_honours_environment() {
#if defined(VELMORA_TEST_HOOKS) && VELMORA_TEST_HOOKS
  return true;
#else
  return false;
#endif
}

UpdaterSettings UpdaterSettings::from_build() { return from_build(build_honours_environment()); }

UpdaterSettings UpdaterSettings::from_build(bool honour_environment) {
  UpdaterSettings s;
  s.endpoint = VELMORA_UPDATE_ENDPOINT;
  s.public_key = VELMORA_UPDATE_PUBKEY;
  if (honour_environment) {
    s.endpoint = env_or("VELMORA_UPDATE_ENDPOINT", s.endpoint);
    s.public_key = env_or("VELMORA_UPDATE_PUBKEY", s.public_key);
  }
  s.current_version = kVersion;
  s.target = platform_target();
  return s;
}

// Decided by compiler macros, not by the machine it runs on: a 32-bit x86 Linux build gives
// "linux-i686" even on a 64-bit system. The text must match the record's platform key and the last
// word of the signed comment exactly.
std::string platform_target() {
#if defined(__linux__)
  std::string os = "linux";
#elif defined(_WIN32)
  std::string os = "windows";
#elif defined(__APPLE__)
  std::string os = "darwin";
#else
  std::string os = "unknown";
#endif
#if defined(__x86_64__) || defined(_M_X64)
  return os + "-x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return os + "-aarch64";
#elif defined(__i386__) || defined(_M_IX86)
  return os + "-i686";
#elif defined(__arm__)
  return os + "-armv7";
#elif defined(__riscv) && __riscv_xlen == 64
  return os + "-riscv64";
#else
  return os + "-unknown";
#endif
}

json Release::to_page_json() const {
  json out = json::object();
  out["version"] = version;
  out["currentVersion"] = current_version;
  out["body"] = notes;
  out["date"] = pub_date ? json(*pub_date) : json(nullptr);
  return out;
}

Result<std::optional<Release>> parse_release_record(std::string_view body, std::string_view current_version, std::string_view target) {
  // Parsed before the record, so that an unreadable running version is reported as such and not
  // blamed on the server's answer.
  const auto current = SemVer::parse(current_version);
  if (!current) return fail(AppError::of<Err::UpdateRunningVersionInvalid>(current.error().message()));

  json record;
  // Depth is measured on the raw text, so a record nested too deeply is refused before a tree is
  // built from it.
  if (json_too_deep_at(body)) return fail(record_error("is nested deeper than " + std::to_string(kJsonDepthLimit) + " levels"));
  try {
    record = parse_json(body);
  } catch (const json::parse_error& e) {
    return fail(record_error("is not valid JSON (error at byte " + std::to_string(e.byte) + ")"));
  } catch (const json::exception&) {
    // Well-formed text the reader still refuses, such as a number beyond a double's range.
    return fail(record_error("is not valid JSON (a value out of range)"));
  }
  if (!record.is_object()) return fail(record_error("is not a JSON object"));
  const auto version_it = record.find("version");
  if (version_it == record.end() || !version_it->is_string()) return fail(record_error("has no \"version\""));
  const auto version = SemVer::parse(version_it->get<std::string>());
  if (!version) return fail(record_error("has an invalid version: " + version.error().message()));
  // Success with an empty optional, not an error. Equal versions end here too, and as ordering
  // ignores build metadata, 1.2.0+b is no update for 1.2.0+a. The platforms are not read yet, so
  // an old record that lacks this platform still means "no update".
  if (*version <= *current) return std::optional<Release>{};
  // A pre-release, signed or not, is for those who already run one: a stable program stays
  // on stable releases.
  if (!version->pre.empty() && current->pre.empty()) return std::optional<Release>{};

  Release release;
  // The canonical form drops a leading "v": "v1.3.0" is kept as "1.3.0", the spelling
  // check_signed_release() expects in the signed comment.
  release.version = version->to_string();
  release.current_version = std::string(current_version);
  // Absent and null are treated alike and leave the notes empty; another type makes the whole
  // record invalid.
  if (const auto it = record.find("notes"); it != record.end() && !it->is_null()) {
    if (!it->is_string()) return fail(record_error("has \"notes\" that are not text"));
    release.notes = it->get<std::string>();
  }
  if (const auto it = record.find("pub_date"); it != record.end() && !it->is_null()) {
    if (!it->is_string()) return fail(record_error("has a \"pub_date\" that is not text"));
    release.pub_date = it->get<std::string>();
  }

  const auto platforms = record.find("platforms");
  if (platforms == record.end() || !platforms->is_object()) return fail(record_error("has no \"platforms\""));
  const auto entry = platforms->find(std::string(target));
  if (entry == platforms->end() || !entry->is_object()) {
    return fail(AppError::of<Err::UpdateNoPackage>(target));
  }
  const auto url = entry->find("url");
  // The order of the tests matters: get<std::string>() throws on a value that is not a string, and
  // the try block above no longer covers this code.
  if (url == entry->end() || !url->is_string() || url->get<std::string>().empty()) {
    return fail(record_error("has no package address for " + std::string(target)));
  }
  const auto signature = entry->find("signature");
  if (signature == entry->end() || !signature->is_string() || signature->get<std::string>().empty()) {
    return fail(AppError::of<Err::UpdateSignatureMissingFor>(target));
  }
  release.url = url->get<std::string>();
  release.signature = signature->get<std::string>();
  return std::optional<Release>{std::move(release)};
}

Status check_signed_release(std::string_view trusted_comment, std::string_view version, std::string_view current_version,
                            std::string_view target) {
  // The record's version as it is signed: canonical, without a leading "v".
  const auto record_version = SemVer::parse(version);
  // The raw text is a fallback for the messages below. A version that does not parse is refused in
  // the end even if the comment matches it.
  const std::string canonical = record_version ? record_version->to_string() : std::string(version);
  const std::string expected = "velmora " + canonical + " " + std::string(target);
  if (trusted_comment != expected) {
    std::vector<std::string_view> words;
    // Splits at single spaces, so "velmora 1.3.0 linux-x86_64" gives three words. A doubled space
    // adds an empty word, which leads to the general mismatch error; one trailing space adds none.
    // The words only choose the error, since the exact comparison has already failed.
    for (std::string_view rest = trusted_comment; !rest.empty();) {
      const auto space = rest.find(' ');
      words.push_back(rest.substr(0, space));
      rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    }
    // The platform is compared before the version, so a comment that differs in both is reported
    // as signed for another platform.
    if (words.size() == 3 && words[0] == "velmora" && words[2] != target) {
      return fail(AppError::of<Err::UpdateSignedElsewhere>(words[2], target));
    }
    if (words.size() == 3 && words[0] == "velmora" && words[1] != canonical) {
      return fail(AppError::of<Err::UpdateSignedOtherVersion>(words[1], canonical));
    }
    return fail(AppError::of<Err::UpdateCommentMismatch>(trusted_comment, expected));
  }
  const auto current = SemVer::parse(current_version);
  // Equal is not newer: 1.2.0 is refused over 1.2.0. The test is repeated here because
  // download_and_install() accepts a Release from its caller, not just one that
  // parse_release_record() has filtered.
  if (!record_version || !current || *record_version <= *current) {
    return fail(AppError::of<Err::UpdateNotNewer>(canonical, current_version));
  }
  return {};
}

Updater::Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}

std::optional<Release> Updater::last_release() const {
  // Returns a copy made under the lock, so the caller can go on using it while another check()
  // replaces last_.
  std::lock_guard lock(mutex_);
  return last_;
}

Result<std::optional<Release>> Updater::check() {
  if (settings_.endpoint.empty()) return fail(AppError::of<Err::UpdateNoAddress>());
  FetchOptions options;
  options.what = "update record";
  options.max_bytes = settings_.max_record_bytes;
  options.connect_timeout = settings_.connect_timeout;
  options.total_timeout = settings_.record_timeout;
  options.stall_timeout = settings_.stall_timeout;
  options.user_agent = "Velmora/" + settings_.current_version;
  auto body = http_get(settings_.endpoint, options);
  if (!body) return fail(body.error());
  auto release = parse_release_record(*body, settings_.current_version, settings_.target);
  if (!release) return release;
  // Locked only after the fetch and the parsing, so last_release() does not wait for the network.
  std::lock_guard lock(mutex_);
  last_ = *release;
  return release;
}

bool Updater::updates_through_package_manager() const {
  // Must choose the program the same way as download_and_install(), or the page would be told
  // something other than what an install then does.
  const std::filesystem::path program = settings_.executable.empty() ? current_executable() : settings_.executable;
  return !program.empty() && updated_by_package_manager(program, settings_.dpkg_info_dir);
}

Status Updater::download_and_install_last() {
  // Works on a copy, so a check() that finishes during the download cannot change the address or
  // signature in use.
  auto release = last_release();
  if (!release) return fail(AppError::of<Err::UpdateNoneKnown>());
  return download_and_install(*release);
}

Status Updater::download_and_install(const Release& release) {
  // Declared first so that its destructor clears the flag on every return path below.
  DownloadSlot slot(downloading_);
  if (!slot.owned()) return fail(AppError::of<Err::UpdateInProgress>());

  // Everything that can be refused without the network is refused first.
  const auto key = MinisignKey::parse(settings_.public_key);
  if (!key) return fail(key.error());
  const auto minisig = decode_record_signature(release.signature);
  if (!minisig) return fail(minisig.error());
  if (auto ok = check_update_url(release.url); !ok) return fail(ok.error());
  const std::filesystem::path target = settings_.executable.empty() ? current_executable() : settings_.executable;
  if (target.empty()) return fail(AppError::of<Err::UpdateProgramUnknown>());
  // Refused before anything is fetched or written, and without asking for more rights.
  if (updated_by_package_manager(target, settings_.dpkg_info_dir)) {
#ifdef _WIN32
    // u8string() gives UTF-8, while string() on Windows would convert to the narrow code page. In
    // C++20 its characters are char8_t, hence the copy through iterators.
    const auto name = target.u8string();
    return fail(AppError::of<Err::UpdateByInstaller>(std::string(name.begin(), name.end())));
#else
    return fail(AppError::of<Err::UpdateByPackageManager>(target.string()));
#endif
  }

  // total_timeout is not set here, unlike in check(): ten seconds suit a small record but not a
  // package of up to 256 MiB.
  FetchOptions options;
  options.what = "update package";
  options.max_bytes = settings_.max_package_bytes;
  options.connect_timeout = settings_.connect_timeout;
  options.stall_timeout = settings_.stall_timeout;
  options.user_agent = "Velmora/" + settings_.current_version;
  const auto package = http_get(release.url, options);
  if (!package) return fail(package.error());

  // The same in-memory bytes are verified here, examined below and handed to replace_executable(),
  // with no second read in between.
  const auto comment = verified_trusted_comment(*key, *package, *minisig);
  if (!comment) return fail(comment.error());
  // Ties the unsigned record to the signed comment: release.version comes from the record, the
  // comment from the verified signature.
  if (auto ok = check_signed_release(*comment, release.version, settings_.current_version, settings_.target); !ok) {
    return fail(ok.error());
  }
  // Signed is not enough: a signed archive, or a program for another machine, in place of
  // the program would leave nothing that starts, and so nothing that could update again.
  if (auto runs = check_program_for(*package, settings_.target); !runs) return fail(runs.error());
  return replace_executable(target, *package);
}

}  // namespace velmora::updater
