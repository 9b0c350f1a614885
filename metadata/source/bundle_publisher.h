// The form bundles of one source workspace and the coordination of publications into it. A
// bundle is a form resource with the identities (name, existence, digest) of its form file and
// form module; the publisher caches the current bundles, rebuilds one whose files changed, and
// runs publications: one at a time, every touched resource named up front, forms and modules
// checked by the validators the session installs, and the cache replaced under a new generation
// only when the workspace committed. Every operation holds the publisher's one mutex; messages
// for the user are Russian texts beginning "Src: ".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "metadata/source/form_resources.h"
#include "metadata/source/src_workspace.h"

namespace pelmora77::configuration {

struct BundleRequest {
  std::u16string object_kind;
  std::u16string object_name;
  std::u16string form_name;
  int32_t role = 1;  // 0 list form, 1 object form, 2 group form
};

struct Bundle {
  std::u16string object_kind;
  std::u16string object_name;
  std::u16string form_name;
  int32_t role = 1;
  std::shared_ptr<const source::FormResource> form;
  std::vector<source::ResourceIdentity> identities;  // the form file, then its module
  uint64_t id = 0;
  uint64_t generation = 0;
};

using FormValidator =
    std::function<bool(const BundleRequest&, const source::FormResource&, std::u16string* message)>;
using ModuleValidator = std::function<bool(const std::u16string& logical_name,
                                           const source::ModuleResource&, std::u16string* message)>;

std::u16string bundle_key(const BundleRequest& request);
// "src/" + the form file's folder + "/МодульФормы.1s" for a "src/" or "overlay/" name; else empty.
std::u16string form_module_logical_name(const std::u16string& form_logical_name);

class BundlePublisher {
 public:
  struct PublicationResult {
    uint64_t generation = 0;
    std::vector<std::shared_ptr<const Bundle>> bundles;
  };

  explicit BundlePublisher(source::SrcWorkspace* workspace);

  void set_form_validator(FormValidator validator);
  void set_module_validator(ModuleValidator validator);

  bool get_bundle(const BundleRequest& request, std::shared_ptr<const Bundle>* out,
                  std::u16string* message = nullptr);
  bool begin_bundle_publication(const std::vector<BundleRequest>& requests,
                                const std::vector<std::u16string>& resource_names, uint64_t* token,
                                std::u16string* message = nullptr);
  bool finish_bundle_publication(uint64_t token, bool commit, PublicationResult* result = nullptr,
                                 std::u16string* message = nullptr);

  uint64_t current_generation() const;
  bool is_isolated() const;

 private:
  using Cache = std::map<std::u16string, std::shared_ptr<const Bundle>>;

  bool build_bundle(const BundleRequest& request, std::shared_ptr<Bundle>* out,
                    bool require_validator, std::u16string* message);
  int check_bundle_baseline(const Bundle& bundle, std::u16string* message);
  bool roll_back(std::u16string* message);

  source::SrcWorkspace* workspace_;
  mutable std::mutex mutex_;
  Cache bundles_;
  FormValidator form_validator_;
  ModuleValidator module_validator_;
  std::vector<std::u16string> publication_resources_;
  uint64_t next_bundle_id_ = 1;
  uint64_t next_token_ = 1;
  uint64_t generation_ = 0;
  uint64_t active_token_ = 0;
  bool isolated_ = false;
};

}  // namespace pelmora77::configuration
