/*
 * Builds the JSON form of a found application; an unknown version is written as null, not left
 * out.
 */
#include "base/json.h"
#include "model/installed_app.h"

namespace velmora {

json installed_app_to_json(const InstalledApp& a) {
  json j = json::object();
  j["kind"] = wire_name(a.kind);
  j["appPath"] = a.app_path;
  j["executablePath"] = a.app_path;
  j["version"] = a.version ? json(*a.version) : json(nullptr);
  return j;
}

}  // namespace velmora
