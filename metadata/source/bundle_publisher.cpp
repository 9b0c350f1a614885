// The bundle cache and the publication coordinator. No member calls another public member while
// it holds the mutex; the file work goes to the workspace operations, whose last_error becomes
// the message when they fail.
#include "metadata/source/bundle_publisher.h"

#include <algorithm>

#include "metadata/source/publication_run.h"

namespace pelmora77::configuration {
namespace {

// Where a message goes: the caller's text, or a scratch text when the caller gave none.
struct Message {
  std::u16string scratch;
  std::u16string* text;
  explicit Message(std::u16string* given) : text(given != nullptr ? given : &scratch) {
    text->clear();
  }
  void set_if_empty(const std::u16string& value) {
    if (text->empty()) *text = value;
  }
};

bool has_extension_ci(const std::u16string& name, std::u16string_view extension) {
  if (name.size() < extension.size()) return false;
  const std::u16string_view tail = std::u16string_view(name).substr(name.size() - extension.size());
  return std::equal(tail.begin(), tail.end(), extension.begin(), [](char16_t a, char16_t b) {
    const auto lower = [](char16_t unit) {
      return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit;
    };
    return lower(a) == lower(b);
  });
}

bool same_identities(const Bundle& left, const Bundle& right) {
  if (left.identities.size() != right.identities.size()) return false;
  for (size_t i = 0; i < left.identities.size(); ++i) {
    const auto& a = left.identities[i];
    const auto& b = right.identities[i];
    if (a.logical_name != b.logical_name || a.exists != b.exists || a.sha256 != b.sha256) {
      return false;
    }
  }
  return true;
}

BundleRequest request_of(const Bundle& bundle) {
  return BundleRequest{bundle.object_kind, bundle.object_name, bundle.form_name, bundle.role};
}

}  // namespace

std::u16string bundle_key(const BundleRequest& request) {
  const char16_t* role = request.role == 0   ? u"list"
                         : request.role == 1 ? u"object"
                         : request.role == 2 ? u"group"
                                             : u"unknown";
  return request.object_kind + u"\n" + request.object_name + u"\n" + request.form_name + u"\n" +
         role;
}

std::u16string form_module_logical_name(const std::u16string& form_logical_name) {
  std::u16string rest;
  if (form_logical_name.rfind(u"src/", 0) == 0) {
    rest = form_logical_name.substr(4);
  } else if (form_logical_name.rfind(u"overlay/", 0) == 0) {
    rest = form_logical_name.substr(8);
  } else {
    return {};
  }
  std::replace(rest.begin(), rest.end(), u'\\', u'/');
  const size_t slash = rest.rfind(u'/');
  const std::u16string folder = slash == std::u16string::npos ? u"" : rest.substr(0, slash + 1);
  return u"src/" + folder + u"МодульФормы.1s";
}

BundlePublisher::BundlePublisher(source::SrcWorkspace* workspace) : workspace_(workspace) {}

void BundlePublisher::set_form_validator(FormValidator validator) {
  std::lock_guard<std::mutex> lock(mutex_);
  form_validator_ = std::move(validator);
}

void BundlePublisher::set_module_validator(ModuleValidator validator) {
  std::lock_guard<std::mutex> lock(mutex_);
  module_validator_ = std::move(validator);
}

uint64_t BundlePublisher::current_generation() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return generation_;
}

bool BundlePublisher::is_isolated() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return isolated_;
}

int BundlePublisher::check_bundle_baseline(const Bundle& bundle, std::u16string* message) {
  for (const auto& recorded : bundle.identities) {
    source::ResourceIdentity now;
    if (!source::observe_src_resource(*workspace_, recorded.logical_name, &now)) {
      *message = !workspace_->last_error.empty() ? workspace_->last_error
                                                 : u"Src: identity ресурса не прочитана";
      return 2;
    }
    if (now.exists != recorded.exists || now.sha256 != recorded.sha256) return 1;
  }
  return 0;
}

bool BundlePublisher::build_bundle(const BundleRequest& request, std::shared_ptr<Bundle>* out,
                                   bool require_validator, std::u16string* message) {
  out->reset();
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto form = std::make_shared<source::FormResource>();
    if (!source::read_form_resource(*workspace_, request.object_kind, request.object_name,
                                    request.form_name, request.role, form.get())) {
      *message = workspace_->last_error;
      return false;
    }
    auto bundle = std::make_shared<Bundle>();
    bundle->object_kind = request.object_kind;
    bundle->object_name = request.object_name;
    bundle->form_name = request.form_name;
    bundle->role = request.role;
    bundle->form = form;
    bundle->identities.push_back({form->logical_name, true, form->sha256});
    const std::u16string module_name = !form->module_logical_name.empty()
                                           ? form->module_logical_name
                                           : form_module_logical_name(form->logical_name);
    if (module_name.empty()) {
      *message = u"Src: путь модуля формы не разрешён";
      return false;
    }
    bundle->identities.push_back(
        {module_name, !form->module_logical_name.empty(), form->module_sha256});
    const int baseline = check_bundle_baseline(*bundle, message);
    if (baseline == 2) return false;
    if (baseline == 1) continue;
    if (form_validator_) {
      if (!form_validator_(request, *form, message)) {
        if (message->empty()) *message = u"Src: форма или модуль не прошли проверку публикации";
        return false;
      }
    } else if (require_validator) {
      *message = u"Src: validator публикации не установлен";
      return false;
    }
    *out = std::move(bundle);
    return true;
  }
  *message = u"Src: ресурс изменялся во время получения bundle";
  return false;
}

bool BundlePublisher::get_bundle(const BundleRequest& request, std::shared_ptr<const Bundle>* out,
                                 std::u16string* given_message) {
  Message message(given_message);
  std::lock_guard<std::mutex> lock(mutex_);
  if (out == nullptr) return false;
  const std::u16string key = bundle_key(request);
  const auto cached = bundles_.find(key);
  if (active_token_ != 0 || isolated_) {
    if (cached != bundles_.end()) {
      *out = cached->second;
      return true;
    }
    *message.text = active_token_ != 0
                        ? u"Src: публикация выполняется; новый ресурс пока недоступен"
                        : u"Src: публикация изолирована после сбоя";
    return false;
  }
  if (cached != bundles_.end()) {
    const int baseline = check_bundle_baseline(*cached->second, message.text);
    if (baseline == 0) {
      *out = cached->second;
      return true;
    }
    if (baseline == 2) return false;
  }
  std::shared_ptr<Bundle> built;
  if (!build_bundle(request, &built, false, message.text)) return false;
  built->id = next_bundle_id_++;
  built->generation = generation_;
  bundles_[key] = built;
  *out = built;
  return true;
}

bool BundlePublisher::begin_bundle_publication(const std::vector<BundleRequest>& requests,
                                               const std::vector<std::u16string>& resource_names,
                                               uint64_t* token, std::u16string* given_message) {
  Message message(given_message);
  std::lock_guard<std::mutex> lock(mutex_);
  if (token == nullptr) return false;
  *token = 0;
  if (active_token_ != 0) {
    *message.text = u"Src: другая публикация уже выполняется";
    return false;
  }
  if (requests.empty() && resource_names.empty()) {
    *message.text = u"Src: публикация не содержит ресурсов";
    return false;
  }
  Cache copy = bundles_;
  std::vector<std::u16string> names = resource_names;
  for (const auto& request : requests) {
    const std::u16string key = bundle_key(request);
    if (copy.find(key) == copy.end()) {
      std::shared_ptr<Bundle> built;
      if (!build_bundle(request, &built, false, message.text)) return false;
      built->id = next_bundle_id_++;
      built->generation = generation_;
      copy[key] = built;
    }
    for (const auto& identity : copy[key]->identities) names.push_back(identity.logical_name);
  }
  for (const auto& name : resource_names) {
    if (!has_extension_ci(name, u".frm")) continue;
    const bool covered = std::any_of(copy.begin(), copy.end(), [&](const auto& entry) {
      return std::any_of(entry.second->identities.begin(), entry.second->identities.end(),
                         [&](const auto& identity) { return identity.logical_name == name; });
    });
    if (!covered) {
      *message.text = u"Src: затронутая форма не сопоставлена bundle";
      return false;
    }
  }
  const uint64_t new_token = next_token_++;
  if (!source::begin_publication(*workspace_, new_token, names)) {
    *message.text = !workspace_->last_error.empty()
                        ? workspace_->last_error
                        : u"Src: межпроцессная граница публикации недоступна";
    return false;
  }
  for (const auto& [key, bundle] : copy) {
    if (check_bundle_baseline(*bundle, message.text) != 0) {
      source::finish_publication(*workspace_, new_token, false, {});
      message.set_if_empty(u"Src: baseline изменился до начала публикации");
      return false;
    }
  }
  bundles_ = std::move(copy);
  publication_resources_ = std::move(names);
  active_token_ = new_token;
  isolated_ = false;
  *token = new_token;
  return true;
}

bool BundlePublisher::roll_back(std::u16string* message) {
  const bool ok = source::finish_publication(*workspace_, active_token_, false, {});
  active_token_ = 0;
  publication_resources_.clear();
  isolated_ = !ok;
  if (!ok && !workspace_->last_error.empty()) *message = workspace_->last_error;
  return ok;
}

bool BundlePublisher::finish_bundle_publication(uint64_t token, bool commit,
                                                PublicationResult* result,
                                                std::u16string* given_message) {
  Message message(given_message);
  std::lock_guard<std::mutex> lock(mutex_);
  if (token == 0 || token != active_token_) {
    *message.text = u"Src: token публикации недействителен";
    return false;
  }
  if (!commit) return roll_back(message.text);

  // A failed check keeps its own message; the rollback only adds one when there is none.
  const auto fail_and_roll_back = [&] {
    std::u16string reason = *message.text;
    roll_back(message.text);
    if (!reason.empty()) *message.text = reason;
    return false;
  };
  Cache rebuilt;
  std::vector<source::ResourceIdentity> identities;
  for (const auto& [key, old] : bundles_) {
    std::shared_ptr<Bundle> bundle;
    if (!build_bundle(request_of(*old), &bundle, true, message.text)) return fail_and_roll_back();
    identities.insert(identities.end(), bundle->identities.begin(), bundle->identities.end());
    if (same_identities(*bundle, *old)) {
      rebuilt[key] = old;
    } else {
      bundle->id = next_bundle_id_++;
      rebuilt[key] = bundle;
    }
  }
  for (const auto& name : publication_resources_) {
    if (name.rfind(u"src/", 0) != 0 || !has_extension_ci(name, u".1s")) continue;
    if (!module_validator_) {
      *message.text = u"Src: validator модуля публикации не установлен";
      return fail_and_roll_back();
    }
    auto module = std::make_shared<source::ModuleResource>();
    const bool read = source::read_module_with_ir(*workspace_, name.substr(4), module.get());
    if (!read || !module_validator_(name, *module, message.text)) {
      message.set_if_empty(u"Src: модуль не прошёл проверку публикации");
      return fail_and_roll_back();
    }
  }
  const uint64_t new_generation = generation_ + 1;
  for (auto& [key, bundle] : rebuilt) {
    const auto old = bundles_.find(key);
    if (old != bundles_.end() && old->second == bundle) continue;
    auto stamped = std::make_shared<Bundle>(*bundle);
    stamped->generation = new_generation;
    bundle = stamped;
  }
  if (!source::finish_publication(*workspace_, token, true, identities)) {
    active_token_ = 0;
    publication_resources_.clear();
    isolated_ = true;
    *message.text = workspace_->last_error;
    return false;
  }
  bundles_ = std::move(rebuilt);
  generation_ = new_generation;
  active_token_ = 0;
  publication_resources_.clear();
  isolated_ = false;
  if (result != nullptr) {
    result->generation = generation_;
    result->bundles.clear();
    for (const auto& [key, bundle] : bundles_) result->bundles.push_back(bundle);
  }
  return true;
}

}  // namespace pelmora77::configuration
