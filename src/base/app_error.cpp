#include "base/app_error.h"

#include <cstring>

namespace velmora {

std::string os_error_text(int err) { return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")"; }

std::string AppError::message() const {
  switch (kind_) {
    case Kind::ProfileNotFound:
      return "profile not found";
    case Kind::DuplicateName:
      return "a profile named '" + a_ + "' already exists";
    case Kind::EmptyName:
      return "profile name cannot be empty";
    case Kind::AppNotInstalled:
      return "could not locate " + a_ + " on this system. install the official app.";
    case Kind::CommandNotFound:
      return "could not find the `" + a_ + "` command on PATH. install it with: " + b_;
    case Kind::Io:
      return "io error: " + a_;
    case Kind::Serialization:
      return "serialization error: " + a_;
    default:
      return a_;
  }
}

std::string AppError::code() const {
  if (!code_.empty()) return code_;
  switch (kind_) {
    case Kind::ProfileNotFound:
      return "profile-not-found";
    case Kind::DuplicateName:
      return "duplicate-name";
    case Kind::EmptyName:
      return "empty-name";
    case Kind::AppNotInstalled:
      return "app-not-installed";
    case Kind::CommandNotFound:
      return "command-not-found";
    case Kind::Io:
      return "io";
    case Kind::Serialization:
      return "serialization";
    case Kind::InvalidInput:
      return "invalid-input";
    case Kind::NotFound:
      return "not-found";
    case Kind::Busy:
      return "busy";
    case Kind::Refused:
      return "refused";
    case Kind::Unsupported:
      return "unsupported";
    case Kind::Cancelled:
      return "cancelled";
    case Kind::Update:
      return code_.empty() ? "update" : code_;
    case Kind::Message:
      return code_;
  }
  return code_;
}

std::vector<std::string> AppError::params() const {
  if (!code_.empty()) return params_;
  switch (kind_) {
    case Kind::ProfileNotFound:
    case Kind::EmptyName:
      return {};
    case Kind::DuplicateName:
    case Kind::AppNotInstalled:
    case Kind::Io:
    case Kind::Serialization:
      return {a_};
    case Kind::CommandNotFound:
      return {a_, b_};
    default:
      return params_;
  }
}

}  // namespace velmora
