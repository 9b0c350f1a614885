// Reads the demo base description and turns it into the model it stands for.
#include "tools/demo_base_builder/demo_description.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/text/text.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::demo {

namespace {

std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream stream(line);
  std::string word;
  while (stream >> word) words.push_back(word);
  return words;
}

std::u16string wide(const std::string& utf8) { return utf8_to_utf16(utf8); }

[[noreturn]] void fail(size_t line, const std::string& message) {
  throw std::runtime_error("demo description line " + std::to_string(line) + ": " + message);
}

int32_t number_of(const std::string& text, size_t line) {
  try {
    size_t used = 0;
    const int value = std::stoi(text, &used);
    if (used != text.size() || value < 0) fail(line, "not a number: " + text);
    return value;
  } catch (const std::logic_error&) {
    fail(line, "not a number: " + text);
  }
}

std::vector<std::u16string> split_list(const std::string& text, char separator) {
  std::vector<std::u16string> items;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) items.push_back(wide(text.substr(start, end - start)));
    start = end + 1;
  }
  return items;
}

// key=value options after the positional words; "value=" takes the rest of the line.
void read_option(DemoObject& object, DemoData* data, const std::string& word, size_t line) {
  const size_t equals = word.find('=');
  if (equals == std::string::npos) fail(line, "expected key=value: " + word);
  const std::string key = word.substr(0, equals);
  const std::string value = word.substr(equals + 1);
  if (data != nullptr) {
    if (key == "documents") return void(data->documents = number_of(value, line));
    if (key == "months") return void(data->months = number_of(value, line));
    if (key == "year") return void(data->start_year = number_of(value, line));
    if (key == "marked") return void(data->marked_every = number_of(value, line));
    if (key == "posted") return void(data->posted_percent = number_of(value, line));
    if (key == "lines") {
      const size_t dash = value.find('-');
      if (dash == std::string::npos) fail(line, "lines=min-max expected");
      data->min_lines = number_of(value.substr(0, dash), line);
      data->max_lines = number_of(value.substr(dash + 1), line);
      if (data->min_lines == 0 || data->max_lines < data->min_lines) fail(line, "bad lines range");
      return;
    }
    fail(line, "unknown option " + key);
  }
  if (key == "code") return void(object.code_length = number_of(value, line));
  if (key == "descr") return void(object.description_length = number_of(value, line));
  if (key == "levels") return void(object.levels = number_of(value, line));
  if (key == "number") return void(object.number_length = number_of(value, line));
  if (key == "rows") return void(object.rows = number_of(value, line));
  if (key == "folders") return void(object.folders = number_of(value, line));
  if (key == "posting") return void(object.posting = value == "yes");
  if (key == "accounting") return void(object.accounting = value == "yes");
  if (key == "generated") return void(object.generated = value != "no");
  if (key == "operation") {
    if (value == "always") return void(object.operation_mode = 1);
    if (value == "selective") return void(object.operation_mode = 2);
    if (value == "posting") return void(object.operation_mode = 3);
    fail(line, "operation= takes always, selective or posting");
  }
  if (key == "names") return void(object.names = split_list(value, ';'));
  if (key == "documents") return void(object.members = split_list(value, ','));
  fail(line, "unknown option " + key);
}

// account <id> <code> <name> [group] [currency] [quantity] [offbalance] [active=1|2|3]
//   [sub=<subconto id>,...]
DemoAccount read_account(const std::vector<std::string>& words, size_t line) {
  if (words.size() < 4) fail(line, "expected: account <id> <code> <name> [options]");
  DemoAccount account;
  account.id = wide(words[1]);
  account.code = wide(words[2]);
  account.name = wide(words[3]);
  for (size_t at = 4; at < words.size(); ++at) {
    const std::string& word = words[at];
    if (word == "group") {
      account.group = true;
    } else if (word == "currency") {
      account.currency = true;
    } else if (word == "quantity") {
      account.quantity = true;
    } else if (word == "offbalance") {
      account.off_balance = true;
    } else if (word.rfind("active=", 0) == 0) {
      account.activity = wide(word.substr(7));
      if (account.activity != u"1" && account.activity != u"2" && account.activity != u"3") {
        fail(line, "active= takes 1, 2 or 3");
      }
    } else if (word.rfind("sub=", 0) == 0) {
      account.subconto = split_list(word.substr(4), ',');
      if (account.subconto.size() > 3) fail(line, "at most three subconto kinds");
    } else {
      fail(line, "unknown account option " + word);
    }
  }
  return account;
}

// operation <document id> date=<YYYYMMDD> text=<content> entries=<debit>/<credit>/<sum>[/<qty>],..
DemoOperation read_operation(const std::vector<std::string>& words, size_t line) {
  if (words.size() < 3) fail(line, "expected: operation <document id> date=.. entries=..");
  DemoOperation operation;
  operation.document = wide(words[1]);
  for (size_t at = 2; at < words.size(); ++at) {
    const size_t equals = words[at].find('=');
    if (equals == std::string::npos) fail(line, "expected key=value: " + words[at]);
    const std::string key = words[at].substr(0, equals);
    const std::string value = words[at].substr(equals + 1);
    if (key == "date") {
      if (value.size() != 8 || value.find_first_not_of("0123456789") != std::string::npos) {
        fail(line, "date=YYYYMMDD expected");
      }
      operation.date = value;
    } else if (key == "text") {
      // Words of the content are joined by "_" in the description.
      std::string text = value;
      for (char& c : text) c = c == '_' ? ' ' : c;
      operation.content = wide(text);
    } else if (key == "entries") {
      for (const std::u16string& item : split_list(value, ',')) {
        const std::vector<std::u16string> parts = split_list(utf16_to_utf8(item), '/');
        if (parts.size() != 3 && parts.size() != 4) fail(line, "entry: debit/credit/sum[/qty]");
        DemoEntry entry{parts[0], parts[1], utf16_to_utf8(parts[2]),
                        parts.size() == 4 ? utf16_to_utf8(parts[3]) : std::string()};
        operation.entries.push_back(std::move(entry));
      }
    } else {
      fail(line, "unknown option " + key);
    }
  }
  if (operation.date.empty() || operation.entries.empty()) {
    fail(line, "an operation needs date= and entries=");
  }
  return operation;
}

DemoUser read_user(const std::vector<std::string>& words, size_t line) {
  if (words.size() < 2) fail(line, "expected: user <name> [full=..] interface=.. rights=..");
  DemoUser user;
  user.name = wide(words[1]);
  for (size_t at = 2; at < words.size(); ++at) {
    const size_t equals = words[at].find('=');
    if (equals == std::string::npos) fail(line, "expected key=value: " + words[at]);
    const std::string key = words[at].substr(0, equals);
    const std::u16string value = wide(words[at].substr(equals + 1));
    if (key == "full") {
      user.full_name = value;
    } else if (key == "interface") {
      user.interface_name = value;
    } else if (key == "rights") {
      user.rights_name = value;
    } else if (key == "password") {
      user.password = value;
    } else {
      fail(line, "unknown option " + key);
    }
  }
  if (user.full_name.empty()) user.full_name = user.name;
  if (user.interface_name.empty() || user.rights_name.empty()) {
    fail(line, "a user needs interface= and rights=");
  }
  return user;
}

DemoAttribute read_attribute(const std::vector<std::string>& words, size_t line) {
  if (words.size() < 5 || words[3].size() != 1) {
    fail(line, "expected: <id> <name> <type> <length> [precision] [ref=<id>]");
  }
  DemoAttribute attribute;
  attribute.id = wide(words[1]);
  attribute.name = wide(words[2]);
  attribute.type = words[3][0];
  if (std::string("SNDBOE").find(attribute.type) == std::string::npos) {
    fail(line, "unknown attribute type " + words[3]);
  }
  attribute.length = number_of(words[4], line);
  for (size_t at = 5; at < words.size(); ++at) {
    if (words[at].rfind("ref=", 0) == 0) {
      attribute.reference = wide(words[at].substr(4));
    } else if (words[at] == "periodic") {
      attribute.periodic = true;
    } else {
      attribute.precision = number_of(words[at], line);
    }
  }
  if ((attribute.type == 'B' || attribute.type == 'O' || attribute.type == 'E') &&
      attribute.reference.empty()) {
    fail(line, "reference attribute without ref=");
  }
  return attribute;
}

std::u16string type_word(char type) {
  switch (type) {
    case 'N':
      return u"Число";
    case 'D':
      return u"Дата";
    case 'B':
      return u"Справочник";
    case 'O':
      return u"Документ";
    case 'E':
      return u"Перечисление";
    default:
      return u"Строка";
  }
}

application::MetadataParameter model_attribute(const DemoAttribute& attribute) {
  application::MetadataParameter parameter;
  parameter.id = attribute.id;
  parameter.name = attribute.name;
  parameter.type_code = type_word(attribute.type);
  parameter.reference_target = attribute.reference;
  // As the source tree's loader resolves "Справочник.<name>": a catalog reference of known kind,
  // so that reads hand out typed references that writes take back.
  if (attribute.type == 'B') {
    parameter.reference_kind = u"catalog";
    parameter.reference_resolved = true;
  }
  parameter.length = attribute.length;
  parameter.precision = attribute.precision;
  parameter.table_part = attribute.line;
  parameter.periodic = attribute.periodic;
  return parameter;
}

}  // namespace

const DemoObject* DemoDescription::find(const std::u16string& kind,
                                        const std::u16string& id) const {
  for (const DemoObject& object : objects) {
    if (object.kind == kind && object.id == id) return &object;
  }
  return nullptr;
}

DemoDescription parse_demo_description(const std::string& utf8_text) {
  DemoDescription description;
  std::istringstream stream(utf8_text);
  std::string text;
  size_t line = 0;
  while (std::getline(stream, text)) {
    ++line;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const std::vector<std::string> words = split_words(text);
    if (words.empty() || words[0][0] == '#') continue;
    const std::string& head = words[0];
    if (head == "data") {
      DemoObject unused;
      for (size_t at = 1; at < words.size(); ++at) {
        read_option(unused, &description.data, words[at], line);
      }
      continue;
    }
    if (head == "user") {
      description.users.push_back(read_user(words, line));
      continue;
    }
    if (head == "operation") {
      description.operations.push_back(read_operation(words, line));
      continue;
    }
    if (head == "attribute" || head == "header" || head == "line") {
      if (description.objects.empty()) fail(line, "attribute before any object");
      DemoAttribute attribute = read_attribute(words, line);
      attribute.line = head == "line";
      description.objects.back().attributes.push_back(std::move(attribute));
      continue;
    }
    if (head == "account") {
      if (description.objects.empty() || description.objects.back().kind != u"chart") {
        fail(line, "account outside a chart");
      }
      description.objects.back().accounts.push_back(read_account(words, line));
      continue;
    }
    if (head == "value") {
      if (description.objects.empty() || description.objects.back().kind != u"enumeration" ||
          words.size() < 3) {
        fail(line, "value outside an enumeration");
      }
      description.objects.back().value_ids.push_back(wide(words[1]));
      description.objects.back().value_names.push_back(wide(words[2]));
      continue;
    }
    static const char* const kKinds[] = {"catalog",  "document", "enumeration", "journal",
                                         "constant", "chart",    "subconto"};
    bool known = false;
    for (const char* kind : kKinds) known = known || head == kind;
    if (!known || words.size() < 3) fail(line, "unknown record " + head);
    DemoObject object;
    object.kind = wide(head);
    object.id = wide(words[1]);
    object.name = wide(words[2]);
    size_t at = 3;
    if (head == "constant") {
      std::vector<std::string> attribute_words = {"attribute", words[1], words[2]};
      while (at < words.size() && words[at].find('=') == std::string::npos) {
        attribute_words.push_back(words[at++]);
      }
      for (; at < words.size() && words[at].rfind("value=", 0) != 0; ++at) {
        attribute_words.push_back(words[at]);
      }
      object.attributes.push_back(read_attribute(attribute_words, line));
      const size_t value_at = text.find("value=");
      if (value_at != std::string::npos) object.value = wide(text.substr(value_at + 6));
      description.objects.push_back(std::move(object));
      continue;
    }
    if (head == "subconto") {
      if (words.size() != 4 || words[3].rfind("ref=", 0) != 0) {
        fail(line, "expected: subconto <id> <name> ref=<catalog id>");
      }
      object.reference = wide(words[3].substr(4));
      description.objects.push_back(std::move(object));
      continue;
    }
    for (; at < words.size(); ++at) read_option(object, nullptr, words[at], line);
    description.objects.push_back(std::move(object));
  }
  return description;
}

DemoDescription read_demo_description(const std::u16string& path) {
  std::ifstream file(database::to_fs_path(path), std::ios::binary);
  if (!file) throw std::runtime_error("cannot read demo description: " + utf16_to_utf8(path));
  std::ostringstream text;
  text << file.rdbuf();
  return parse_demo_description(text.str());
}

application::ApplicationModel demo_model(const DemoDescription& description) {
  application::ApplicationModel model;
  for (const DemoObject& object : description.objects) {
    if (object.kind == u"catalog" || object.kind == u"document") {
      application::MetadataObject entry;
      entry.id = object.id;
      entry.kind = object.kind;
      entry.name = object.name;
      entry.level_count = object.levels;
      entry.hierarchical = object.levels > 1;
      entry.code_length = object.code_length;
      entry.description_length = object.description_length;
      entry.number_length = object.number_length;
      entry.posting_allowed = object.posting;
      entry.bookkeeping = object.accounting;
      entry.operation_creation_mode = object.operation_mode;
      for (const DemoAttribute& attribute : object.attributes) {
        entry.attributes.push_back(model_attribute(attribute));
      }
      model.objects.push_back(std::move(entry));
    } else if (object.kind == u"enumeration") {
      application::EnumerationDefinition enumeration;
      enumeration.id = object.id;
      enumeration.name = object.name;
      for (size_t index = 0; index < object.value_ids.size(); ++index) {
        application::EnumerationValue value;
        value.id = object.value_ids[index];
        value.name = object.value_names[index];
        enumeration.values.push_back(std::move(value));
      }
      model.enumerations.push_back(std::move(enumeration));
    } else if (object.kind == u"constant") {
      const DemoAttribute& attribute = object.attributes.front();
      application::ConstantDefinition constant;
      constant.id = object.id;
      constant.name = object.name;
      constant.type_code = type_word(attribute.type);
      constant.reference_target = attribute.reference;
      if (attribute.type == 'B') {
        constant.reference_kind = u"catalog";
        constant.reference_resolved = true;
      }
      constant.length = attribute.length;
      constant.precision = attribute.precision;
      model.constants.push_back(std::move(constant));
    } else if (object.kind == u"subconto") {
      application::SubcontoKindDefinition kind;
      kind.id = object.id;
      kind.name = object.name;
      kind.type_code = u"Справочник";
      kind.reference_kind = u"Справочник";
      kind.reference_target = object.reference;
      kind.reference_resolved = true;
      model.accounting.subconto_kinds.push_back(std::move(kind));
    } else if (object.kind == u"chart") {
      application::ChartOfAccountsDefinition chart;
      chart.id = object.id;
      chart.chart_code = object.name;
      chart.synonym = object.name;
      for (const DemoAccount& account : object.accounts) {
        application::AccountDefinition entry;
        entry.id = account.id;
        entry.account_code = account.code;
        entry.description = account.name;
        entry.activity = account.activity;
        entry.is_group = account.group;
        entry.currency = account.currency;
        entry.quantity = account.quantity;
        entry.off_balance = account.off_balance;
        // The parent is the account whose code is this code without its last segment.
        const size_t dot = account.code.rfind(u'.');
        if (dot != std::u16string::npos) {
          for (const DemoAccount& other : object.accounts) {
            if (other.code == account.code.substr(0, dot)) entry.parent = other.id;
          }
        }
        for (const std::u16string& subconto : account.subconto) {
          application::AccountSubcontoSlot slot;
          slot.subconto_kind_id = subconto;
          if (const DemoObject* kind = description.find(u"subconto", subconto)) {
            slot.subconto_kind_path = u"ВидыСубконто." + kind->name;
          }
          slot.by_amount = true;
          entry.subconto_slots.push_back(std::move(slot));
        }
        entry.analytics_declared = !entry.subconto_slots.empty();
        chart.accounts.push_back(std::move(entry));
      }
      model.accounting.charts.push_back(std::move(chart));
    } else if (object.kind == u"journal") {
      application::JournalDefinition journal;
      journal.id = object.id;
      journal.name = object.name;
      journal.member_document_ids = object.members;
      journal.membership_resolved = true;
      model.journals.push_back(std::move(journal));
    }
  }
  model.constants_loaded = true;
  model.journals_recognised = true;
  return model;
}

}  // namespace pelmora77::demo
