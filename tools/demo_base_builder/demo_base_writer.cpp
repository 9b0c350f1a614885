// Generates the demo base's rows and writes its dictionary, tables and indexes.
#include "tools/demo_base_builder/demo_base_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/text/cp1251.h"
#include "core/text/text.h"
#include "metadata/compound/users_file.h"
#include "storage/cdx/cdx_writer.h"
#include "storage/dbf/dbf_text.h"
#include "storage/dbf/sblob.h"
#include "storage/transaction/system_failure.h"
#include "tests/support/cdx_template_builder.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/users_file_writer.h"
#include "tools/demo_base_builder/accounting_tables.h"
#include "tools/demo_base_builder/demo_operations.h"

namespace pelmora77::demo {

namespace {

namespace fs = std::filesystem;

constexpr char kBase36[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string base36(uint64_t value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), kBase36[value % 36]);
    value /= 36;
  } while (value != 0);
  return digits;
}

std::string right(const std::string& text, size_t width) {
  if (text.size() > width) throw std::runtime_error("demo value too wide: " + text);
  return std::string(width - text.size(), ' ') + text;
}

std::string left(const std::string& text, size_t width) {
  if (text.size() > width) return text.substr(0, width);
  return text + std::string(width - text.size(), ' ');
}

std::string cp1251(const std::u16string& text) {
  return database::encode_dbf_text(utf16_to_utf8(text));
}

std::string kind_id(const std::u16string& decimal) {
  return right(base36(std::stoull(utf16_to_utf8(decimal))), 4);
}

std::string fixed_number(int64_t units, int32_t precision, size_t width) {
  std::string digits = std::to_string(units < 0 ? -units : units);
  if (precision > 0) {
    if (digits.size() <= static_cast<size_t>(precision)) {
      digits.insert(0, static_cast<size_t>(precision) + 1 - digits.size(), '0');
    }
    digits.insert(digits.size() - static_cast<size_t>(precision), ".");
  }
  if (units < 0) digits.insert(0, "-");
  return right(digits, width);
}

// A small deterministic generator, so that every build writes the same bytes.
struct Sequence {
  uint64_t state;
  uint32_t next(uint32_t bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return bound == 0 ? 0 : static_cast<uint32_t>((state >> 33) % bound);
  }
};

struct ColumnOut {
  std::string name;
  char type = 'C';
  uint16_t length = 0;
  uint8_t decimals = 0;
  std::u16string description;
};

struct TagOut {
  std::string name;
  std::string expression;
  std::string filter;
};

struct TableOut;
std::string build_key(const TableOut& table, const test::DbfRowSpec& row,
                      const std::string& expression);

// A table whose rows go to its file as they are made: only the row being filled and one key per
// row and index tag stay in memory, so a base of a million rows is written in bounded memory.
struct TableOut {
  std::string name;
  std::u16string description;
  std::vector<ColumnOut> columns;
  std::vector<TagOut> tags;
  fs::path folder;  // set before the first row
  uint32_t row_count = 0;

  size_t column(const std::string& column_name) const {
    for (size_t index = 0; index < columns.size(); ++index) {
      if (columns[index].name == column_name) return index;
    }
    throw std::runtime_error("demo table " + name + " has no column " + column_name);
  }
  // The row to fill; the previous one is written first.
  test::DbfRowSpec& add_row() {
    flush();
    pending.values.clear();
    for (const ColumnOut& out : columns) {
      pending.values.push_back(out.type == 'N' ? right("0", out.length)
                                               : std::string(out.length, ' '));
    }
    pending_set = true;
    return pending;
  }
  void set(test::DbfRowSpec& row, const std::string& column_name, const std::string& bytes) {
    const ColumnOut& out = columns[column(column_name)];
    row.values[column(column_name)] = out.type == 'N' || bytes.size() > out.length
                                          ? right(bytes, out.length)
                                          : left(bytes, out.length);
  }
  // Writes the last row, the end mark, the record count and the CDX of the tags.
  void finish();

 private:
  void open();
  void flush();

  test::DbfRowSpec pending;
  bool pending_set = false;
  std::unique_ptr<std::ofstream> file;
  std::vector<std::string> keys;  // per tag: the keys of the indexed rows, back to back
  std::vector<std::vector<uint32_t>> key_rows;
  std::vector<size_t> key_lengths;
};

// One term of a key expression: a field, DTOS(field), UPPER(field) or STR(field,n).
std::string key_term(const TableOut& table, const test::DbfRowSpec& row, std::string term) {
  auto inner = [&](const std::string& prefix) {
    return term.substr(prefix.size(), term.size() - prefix.size() - 1);
  };
  if (term.rfind("DTOS(", 0) == 0) return row.values[table.column(inner("DTOS("))];
  if (term.rfind("UPPER(", 0) == 0) {
    std::string bytes = row.values[table.column(inner("UPPER("))];
    for (char& c : bytes) {
      const auto byte = static_cast<uint8_t>(c);
      if ((byte >= 'a' && byte <= 'z') || byte >= 0xE0) c = static_cast<char>(byte - 32);
      if (byte == 0xB8) c = static_cast<char>(0xA8);
    }
    return bytes;
  }
  if (term.rfind("STR(", 0) == 0) {
    const std::string arguments = inner("STR(");
    const size_t comma = arguments.find(',');
    std::string value = row.values[table.column(arguments.substr(0, comma))];
    value.erase(0, value.find_first_not_of(' '));
    return right(value, std::stoul(arguments.substr(comma + 1)));
  }
  return row.values[table.column(term)];
}

std::string build_key(const TableOut& table, const test::DbfRowSpec& row,
                      const std::string& expression) {
  std::string key;
  size_t start = 0;
  while (start <= expression.size()) {
    size_t end = expression.find('+', start);
    if (end == std::string::npos) end = expression.size();
    key += key_term(table, row, expression.substr(start, end - start));
    start = end + 1;
  }
  return key;
}

void TableOut::open() {
  test::DbfSpec spec;
  for (const ColumnOut& out : columns) {
    spec.fields.push_back({out.name, out.type, out.length, out.decimals});
  }
  std::string header = test::build_dbf(spec);
  header.pop_back();  // the end mark follows the last row
  file =
      std::make_unique<std::ofstream>(folder / (name + ".DBF"), std::ios::binary | std::ios::trunc);
  file->write(header.data(), static_cast<std::streamsize>(header.size()));
  test::DbfRowSpec blank;
  for (const ColumnOut& out : columns) blank.values.push_back(std::string(out.length, ' '));
  keys.assign(tags.size(), {});
  key_rows.assign(tags.size(), {});
  key_lengths.clear();
  for (const TagOut& tag : tags)
    key_lengths.push_back(build_key(*this, blank, tag.expression).size());
}

void TableOut::flush() {
  if (!pending_set) return;
  if (!file) open();
  if (keys.size() != tags.size()) throw std::logic_error("demo table tags changed after rows");
  std::string bytes(1, pending.deleted ? '*' : ' ');
  for (const std::string& value : pending.values) bytes += value;
  file->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ++row_count;
  for (size_t t = 0; t < tags.size(); ++t) {
    if (tags[t].filter == ".NOT.DELETED()" && pending.deleted) continue;
    keys[t] += build_key(*this, pending, tags[t].expression);
    key_rows[t].push_back(row_count);
  }
  pending_set = false;
}

void TableOut::finish() {
  flush();
  if (!file) open();
  file->put(0x1A);
  char count[4];
  for (int i = 0; i < 4; ++i) count[i] = static_cast<char>((row_count >> (8 * i)) & 0xFF);
  file->seekp(4);
  file->write(count, 4);
  file->close();
  if (!*file) throw std::runtime_error("cannot write " + name + ".DBF");
  file.reset();
  if (tags.empty()) return;
  test::CdxTemplateSpec spec;
  for (size_t t = 0; t < tags.size(); ++t) {
    test::CdxTagSpec out;
    out.name = tags[t].name;
    out.key_expression = tags[t].expression;
    out.filter_expression = tags[t].filter;
    out.key_length = static_cast<uint16_t>(key_lengths[t]);
    spec.tags.push_back(out);
  }
  const fs::path template_path = folder / (name + ".cdx-template");
  test::write_cdx_template(template_path, spec);
  database::write_cdx(
      template_path, folder / (name + ".CDX"), [&](const database::CdxTagMetadata& metadata) {
        database::CdxTagEntries entries;
        entries.name = metadata.name;
        for (size_t t = 0; t < tags.size(); ++t) {
          if (tags[t].name != metadata.name) continue;
          const size_t length = key_lengths[t];
          entries.entries.reserve(key_rows[t].size());
          for (size_t at = 0; at < key_rows[t].size(); ++at) {
            const auto* key = reinterpret_cast<const uint8_t*>(keys[t].data() + at * length);
            entries.entries.push_back({database::CdxKey(key, key + length), key_rows[t][at]});
          }
          // The keys of a tag are needed once: free them for the next tag.
          std::string().swap(keys[t]);
          std::vector<uint32_t>().swap(key_rows[t]);
        }
        return entries;
      });
  fs::remove(template_path);
}

void write_dictionary(const std::vector<TableOut>& tables, const fs::path& folder) {
  std::string text;
  for (const TableOut& table : tables) {
    text += "T=" + table.name + "|" + cp1251(table.description) + "|" + table.name + "|\r\n";
    for (const ColumnOut& column : table.columns) {
      text += "F=" + column.name + "|" + cp1251(column.description) + "|" +
              std::string(1, column.type) + "|" + std::to_string(column.length) + "|" +
              std::to_string(column.decimals) + "|\r\n";
    }
  }
  std::ofstream file(folder / "1Zu7.DD", std::ios::binary | std::ios::trunc);
  file << text;
  if (!file) throw std::runtime_error("cannot write 1Zu7.DD");
}

ColumnOut attribute_column(const DemoAttribute& attribute) {
  ColumnOut column{"SP" + utf16_to_utf8(attribute.id), 'C', 9, 0, attribute.name};
  switch (attribute.type) {
    case 'S':
      column.length = static_cast<uint16_t>(attribute.length);
      break;
    case 'N':
      column.type = 'N';
      column.length = static_cast<uint16_t>(attribute.length);
      column.decimals = static_cast<uint8_t>(attribute.precision);
      break;
    case 'D':
      column.type = 'D';
      column.length = 8;
      break;
    default:
      break;
  }
  return column;
}

// One dated value of a periodic catalog attribute.
struct PeriodicRow {
  std::string object;
  std::string id;
  std::string date;
  std::string value;
};

// Periodic values are written for the first elements only, so that a large generated catalog
// keeps its constants table small.
constexpr uint32_t kPeriodicElements = 1000;

struct Builder {
  const DemoDescription& description;
  std::vector<TableOut> tables;
  std::map<std::u16string, uint32_t> catalog_rows;  // catalog id -> rows written
  TableOut blob;
  Sequence random{77};
  fs::path folder;
  std::vector<PeriodicRow> periodic_rows;

  std::string reference_bytes(const DemoAttribute& attribute) {
    if (attribute.type == 'E') {
      const DemoObject* enumeration = description.find(u"enumeration", attribute.reference);
      if (enumeration == nullptr || enumeration->value_ids.empty()) return demo_object_id(0);
      const std::u16string& id =
          enumeration->value_ids[random.next(static_cast<uint32_t>(enumeration->value_ids.size()))];
      return right(base36(std::stoull(utf16_to_utf8(id))), 6) + "   ";
    }
    const uint32_t rows = catalog_rows[attribute.reference];
    return rows == 0 ? std::string("     0   ") : demo_object_id(1 + random.next(rows));
  }

  // A periodic number changes at the start of each month of the data: 5 % up a month. Derived
  // from the row alone, so that adding it leaves the other generated values as they were.
  int64_t periodic_units(uint32_t row, uint32_t month) const {
    int64_t units = 10000 + static_cast<int64_t>((row * 3779u) % 90000u);
    for (uint32_t m = 0; m < month; ++m) units = units * 105 / 100;
    return units;
  }

  std::string attribute_value(const DemoAttribute& attribute, uint32_t row) {
    if (attribute.periodic && attribute.type == 'N') {
      const uint32_t months = std::max<uint32_t>(1, description.data.months);
      return fixed_number(periodic_units(row, months - 1), attribute.precision, attribute.length);
    }
    switch (attribute.type) {
      case 'N':
        return fixed_number(1 + random.next(100000), attribute.precision, attribute.length);
      case 'D':
        return std::to_string(description.data.start_year) + "0115";
      case 'S':
        return cp1251(attribute.name).substr(0, std::max(0, attribute.length - 6)) + " " +
               std::to_string(row + 1);
      default:
        return reference_bytes(attribute);
    }
  }

  void add_catalog(const DemoObject& object, uint32_t rows) {
    TableOut table;
    table.folder = folder;
    table.name = "SC" + utf16_to_utf8(object.id);
    table.description = u"Справочник " + object.name;
    table.columns.push_back({"ID", 'C', 9, 0, u"ID object"});
    if (object.levels > 1) table.columns.push_back({"PARENTID", 'C', 9, 0, u"ID parent obj"});
    table.columns.push_back(
        {"CODE", 'C', static_cast<uint16_t>(object.code_length), 0, u"object code"});
    table.columns.push_back(
        {"DESCR", 'C', static_cast<uint16_t>(object.description_length), 0, u"object description"});
    if (object.levels > 1)
      table.columns.push_back({"ISFOLDER", 'N', 1, 0, u"Flag - is Line - Folder"});
    table.columns.push_back({"ISMARK", 'C', 1, 0, u"Flag Object is Marked for Delete"});
    table.columns.push_back({"VERSTAMP", 'N', 6, 0, u"Version stamp"});
    std::vector<const DemoAttribute*> blobs;
    for (const DemoAttribute& attribute : object.attributes) {
      if (attribute.type == 'S' && attribute.length == 0) {
        blobs.push_back(&attribute);
        continue;
      }
      table.columns.push_back(attribute_column(attribute));
    }
    table.tags = {
        {"ID", "ID", ".NOT.DELETED()"}, {"CODE", "CODE", ""}, {"DESCR", "UPPER(DESCR)", ""}};
    if (object.levels > 1) table.tags.push_back({"PARENT", "PARENTID+CODE", ""});
    const uint32_t folders = object.levels > 1 ? std::min(object.folders, rows) : 0;
    for (uint32_t row = 0; row < rows; ++row) {
      test::DbfRowSpec& out = table.add_row();
      const bool folder = row < folders;
      const std::string id = demo_object_id(row + 1);
      table.set(out, "ID", id);
      // Codes are decimal while they fit the code length; a large generated catalog goes on in
      // base 36.
      std::string code = std::to_string(row + 1);
      if (code.size() > static_cast<size_t>(object.code_length)) code = base36(row + 1);
      table.set(out, "CODE", code);
      std::u16string name =
          object.names.empty() ? object.name : object.names[row % object.names.size()];
      if (folder)
        name = u"Группа " + utf8_to_utf16(std::to_string(row + 1));
      else if (object.names.size() < rows)
        name += u" " + utf8_to_utf16(std::to_string(row + 1));
      table.set(out, "DESCR", left(cp1251(name), static_cast<size_t>(object.description_length)));
      if (object.levels > 1) {
        table.set(out, "PARENTID",
                  folder || folders == 0 ? "     0   " : demo_object_id(1 + row % folders));
        table.set(out, "ISFOLDER", folder ? "1" : "2");
      }
      table.set(out, "VERSTAMP", "1");
      for (const DemoAttribute& attribute : object.attributes) {
        if (attribute.type == 'S' && attribute.length == 0) continue;
        table.set(out, "SP" + utf16_to_utf8(attribute.id),
                  folder ? std::string() : attribute_value(attribute, row));
      }
      for (const DemoAttribute& attribute : object.attributes) {
        if (!attribute.periodic || attribute.type != 'N' || folder || row >= kPeriodicElements) {
          continue;
        }
        const uint32_t months = std::max<uint32_t>(1, description.data.months);
        for (uint32_t month = 0; month < months && month < 12; ++month) {
          const std::string number = fixed_number(periodic_units(row, month), attribute.precision,
                                                  static_cast<size_t>(attribute.length) + 1);
          periodic_rows.push_back({id, kind_id(attribute.id),
                                   std::to_string(description.data.start_year) +
                                       (month < 9 ? "0" : "") + std::to_string(month + 1) + "01",
                                   left(number, 23)});
        }
      }
      for (const DemoAttribute* attribute : blobs) {
        if (folder || row % 3 != 0) continue;
        const std::string text = utf16_to_utf8(attribute->name) + " " + std::to_string(row + 1) +
                                 ": поставка по договору, хранить в сухом месте";
        const database::BlobChain chain = database::encode_blob_payload(
            static_cast<uint32_t>(std::stoul(utf16_to_utf8(attribute->id))),
            reinterpret_cast<const uint8_t*>(id.data()), id.size(), text);
        for (const database::BlobBlock& block : chain.blocks) {
          test::DbfRowSpec& blob_row = blob.add_row();
          blob.set(blob_row, "FIELDID", chain.field_id);
          blob.set(blob_row, "OBJID", chain.object_id);
          blob.set(blob_row, "BLOCKNO", std::to_string(block.number));
          blob.set(blob_row, "BLOCK", block.data);
        }
      }
    }
    catalog_rows[object.id] = rows;
    tables.push_back(std::move(table));
  }
};

TableOut journal_table() {
  TableOut table;
  table.name = "1SJOURN";
  table.description = u"Журнал документов";
  table.columns = {{"ROW_ID", 'N', 10, 0, u"Row ID"},
                   {"IDJOURNAL", 'C', 4, 0, u"ID of Journal"},
                   {"IDDOC", 'C', 9, 0, u"ID Document"},
                   {"IDDOCDEF", 'C', 4, 0, u"ID Def Document"},
                   {"APPCODE", 'N', 3, 0, u"Application code"},
                   {"DATE", 'D', 8, 0, u"Date"},
                   {"TIME", 'C', 6, 0, u"Time"},
                   {"DNPREFIX", 'C', 18, 0, u"Prefix of Document Number"},
                   {"DOCNO", 'C', 10, 0, u"Document Number"},
                   {"CLOSED", 'N', 1, 0, u"Flag Document is Closed"},
                   {"ISMARK", 'C', 1, 0, u"Flag Document is Marked for Delete"},
                   {"ACTCNT", 'N', 6, 0, u"Action counter"},
                   {"VERSTAMP", 'C', 6, 0, u"Version stamp"}};
  // The chronology tags the journal reads seek: all kinds, and one kind by its IDDOCDEF prefix.
  table.tags = {{"IDDOC", "IDDOC", ".NOT.DELETED()"},
                {"ACDATETIM", "DTOS(DATE)+TIME+IDDOC", ".NOT.DELETED()"},
                {"DOCTYPE", "IDDOCDEF+DTOS(DATE)+TIME+IDDOC", ".NOT.DELETED()"}};
  table.tags.push_back({"DOCNO", "DNPREFIX+DOCNO", ""});
  return table;
}

}  // namespace

std::string demo_object_id(uint64_t number) { return right(base36(number), 6) + "   "; }

namespace {

// The user list: one page per user with its stored password digest (or the no-password marker).
void write_users(const std::vector<DemoUser>& users, const fs::path& base) {
  if (users.empty()) return;
  std::vector<test::UserFixture> pages;
  for (const DemoUser& user : users) {
    test::UserFixture page;
    page.name = cp1251(user.name);
    page.full_name = cp1251(user.full_name);
    page.interface_name = cp1251(user.interface_name);
    page.rights_name = cp1251(user.rights_name);
    page.password_field = user.password.empty() ? users_file::kNoPasswordMarker
                                                : users_file::password_digest(user.password);
    pages.push_back(std::move(page));
  }
  const std::vector<uint8_t> image = test::users_file_writer(pages).write().bytes;
  fs::create_directories(base / "usrdef");
  std::ofstream out(base / "usrdef" / "users.usr", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()),
            static_cast<std::streamsize>(image.size()));
  if (!out) throw std::runtime_error("cannot write usrdef/users.usr");
}

}  // namespace

namespace {

// The tables beside the chart of accounts (accounting_tables.h), empty but for 1SSYSTEM, whose
// one row maintains the totals up to the quarter of the data's last month.
void add_accounting_tables(std::vector<TableOut>& tables, const fs::path& base,
                           const DemoData& data) {
  const uint32_t last_month = std::max<uint32_t>(1, data.months) - 1;
  char quarter[9];
  std::snprintf(quarter, sizeof quarter, "%04d%02u01",
                data.start_year + static_cast<int>(last_month / 12), (last_month % 12) / 3 * 3 + 1);
  for (const AccountingTableLayout& layout : accounting_table_layouts()) {
    TableOut table;
    table.folder = base;
    table.name = layout.name;
    table.description = utf8_to_utf16(layout.name);
    for (const test::DbfFieldSpec& field : layout.fields) {
      table.columns.push_back(
          {field.name, field.type, field.length, field.decimals, utf8_to_utf16(field.name)});
    }
    for (const AccountingTagLayout& tag : layout.tags) {
      table.tags.push_back({tag.name, tag.expression, ""});
    }
    if (layout.name == "1SSYSTEM") table.set(table.add_row(), "ACCDATE", quarter);
    tables.push_back(std::move(table));
  }
}

std::u16string generated_number(uint64_t value) { return utf8_to_utf16(std::to_string(value)); }

void write_cp1251_crlf(const fs::path& path, const std::u16string& text, bool append) {
  std::u16string crlf;
  for (char16_t c : text) {
    if (c == u'\n') crlf.push_back(u'\r');
    crlf.push_back(c);
  }
  const std::optional<std::string> bytes = text::encode_cp1251_strict(crlf);
  if (!bytes) throw std::runtime_error("generated source text is not Windows-1251");
  std::ofstream file(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  file << *bytes;
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

DemoDescription with_generated_objects(const DemoDescription& description, uint32_t objects) {
  DemoDescription out = description;
  for (uint32_t i = 1; i <= objects; ++i) {
    DemoObject catalog;
    catalog.kind = u"catalog";
    catalog.id = generated_number(100000 + 10ull * i);
    catalog.name = u"Каталог" + generated_number(i);
    catalog.code_length = 5;
    catalog.description_length = 50;
    DemoAttribute attribute;
    attribute.id = generated_number(100001 + 10ull * i);
    attribute.name = u"Реквизит";
    attribute.type = 'S';
    attribute.length = 20;
    catalog.attributes.push_back(attribute);
    out.objects.push_back(std::move(catalog));
  }
  return out;
}

void write_generated_src_objects(const std::u16string& src_root, uint32_t objects) {
  const fs::path root = database::to_fs_path(src_root);
  std::u16string index;
  for (uint32_t i = 1; i <= objects; ++i) {
    const std::u16string name = u"Каталог" + generated_number(i);
    const fs::path folder = root / u"Справочники" / fs::path(name);
    fs::create_directories(folder);
    write_cp1251_crlf(folder / u"Структура.mdp",
                      u"Справочник." + name + u":\n{\n\tСиноним: " + name +
                          u"\n\tКоличество уровней: 1\n\tДлина кода: 5\n"
                          u"\tДлина наименования: 50\n\tТип кода: Текстовый\n\tАтрибуты:\n\t{\n"
                          u"\t\tРеквизит:\n\t\t{\n\t\t\tСиноним: Реквизит\n\t\t\tТип: Строка\n"
                          u"\t\t\tДлина: 20\n\t\t}\n\t}\n}\n",
                      false);
    index += generated_number(100000 + 10ull * i) + u" Справочник." + name + u"\n" +
             generated_number(100001 + 10ull * i) + u" Справочник." + name + u".Реквизит\n";
  }
  write_cp1251_crlf(root / u"ОбъектыМетаданных.txt", index, true);
}

void write_demo_base(const DemoDescription& given, const std::u16string& folder,
                     const DemoBuildOptions& options) {
  const DemoDescription description =
      options.objects == 0 ? given : with_generated_objects(given, options.objects);
  const fs::path base = database::to_fs_path(folder);
  fs::create_directories(base);
  if (options.objects != 0 && fs::is_directory(base / "Src"))
    write_generated_src_objects(folder + u"/Src", options.objects);
  Builder builder{description, {}, {}, {}, Sequence{77}, base};
  builder.blob.folder = base;
  builder.blob.name = "1SBLOB";
  builder.blob.description = u"Длинные строки";
  builder.blob.columns = {{"FIELDID", 'C', 4, 0, u"Field ID"},
                          {"OBJID", 'C', 9, 0, u"Object ID"},
                          {"BLOCKNO", 'N', 4, 0, u"Block number"},
                          {"BLOCK", 'C', 80, 0, u"Block"}};
  builder.blob.tags = {{"MAIN", "FIELDID+OBJID+STR(BLOCKNO,4)", ".NOT.DELETED()"}};

  const DemoObject* biggest = nullptr;
  for (const DemoObject& object : description.objects) {
    if (object.kind == u"catalog" && (biggest == nullptr || object.rows > biggest->rows))
      biggest = &object;
  }
  for (const DemoObject& object : description.objects) {
    if (object.kind != u"catalog") continue;
    const std::optional<uint32_t> rows = options.catalog_rows ? options.catalog_rows : options.rows;
    builder.add_catalog(object, &object == biggest && rows ? *rows : object.rows);
  }

  // Documents: header and line tables per kind, every document in the journal.
  std::vector<const DemoObject*> kinds;     // every document kind: its tables
  std::vector<const DemoObject*> rotation;  // the kinds of the generated documents, in turn
  const DemoObject* journal = nullptr;
  for (const DemoObject& object : description.objects) {
    if (object.kind == u"document") kinds.push_back(&object);
    if (object.kind == u"document" && object.generated) rotation.push_back(&object);
    if (object.kind == u"journal") journal = &object;
  }
  std::map<const DemoObject*, std::pair<size_t, size_t>> kind_tables;
  for (const DemoObject* kind : kinds) {
    TableOut header;
    header.folder = base;
    header.name = "DH" + utf16_to_utf8(kind->id);
    header.description = u"Документ " + kind->name;
    header.columns.push_back({"IDDOC", 'C', 9, 0, u"ID Document"});
    TableOut lines;
    lines.folder = base;
    lines.name = "DT" + utf16_to_utf8(kind->id);
    lines.description = u"Документ (мн.ч.) " + kind->name;
    lines.columns.push_back({"IDDOC", 'C', 9, 0, u"ID Document"});
    lines.columns.push_back({"LINENO", 'N', 4, 0, u"Line number"});
    for (const DemoAttribute& attribute : kind->attributes) {
      (attribute.line ? lines : header).columns.push_back(attribute_column(attribute));
    }
    header.tags = {{"IDDOC", "IDDOC", ".NOT.DELETED()"}};
    lines.tags = {{"IDDOC", "IDDOC+STR(LINENO,4)", ""},
                  {"IDLINE", "IDDOC+STR(LINENO,4)", ".NOT.DELETED()"}};
    kind_tables[kind] = {builder.tables.size(), builder.tables.size() + 1};
    builder.tables.push_back(std::move(header));
    builder.tables.push_back(std::move(lines));
  }
  TableOut journal_rows = journal_table();
  journal_rows.folder = base;
  const DemoData& data = description.data;
  const std::optional<uint32_t> journal_size =
      options.journal_rows ? options.journal_rows : options.rows;
  const uint32_t documents = rotation.empty() ? 0 : (journal_size ? *journal_size : data.documents);
  const uint32_t max_lines = std::min(data.max_lines, options.max_lines.value_or(data.max_lines));
  const uint32_t min_lines = std::min(data.min_lines, max_lines);
  std::map<const DemoObject*, uint32_t> numbers;
  for (uint32_t index = 0; index < documents; ++index) {
    const DemoObject* kind = rotation[index % rotation.size()];
    const std::string id = demo_object_id(index + 1);
    const uint32_t month =
        data.months == 0 ? 0 : index * data.months / std::max<uint32_t>(documents, 1);
    const uint32_t day = 1 + index % 28;
    char date[9];
    std::snprintf(date, sizeof date, "%04d%02u%02u", data.start_year + static_cast<int>(month / 12),
                  month % 12 + 1, day);
    const uint64_t time_units = (9ULL * 3600 + index % 28800) * 10000;
    test::DbfRowSpec& row = journal_rows.add_row();
    journal_rows.set(row, "ROW_ID", std::to_string(index + 1));
    journal_rows.set(row, "IDJOURNAL", journal ? kind_id(journal->id) : "   0");
    journal_rows.set(row, "IDDOC", id);
    journal_rows.set(row, "IDDOCDEF", kind_id(kind->id));
    journal_rows.set(row, "DATE", date);
    journal_rows.set(row, "TIME", right(base36(time_units), 6));
    journal_rows.set(row, "DNPREFIX", right(utf16_to_utf8(kind->id), 10) + std::string(8, ' '));
    const std::string number = std::to_string(++numbers[kind]);
    const size_t number_length =
        static_cast<size_t>(kind->number_length > 0 ? kind->number_length : 10);
    // Numeric numbers right-aligned in the kind's number length, padded to the column width.
    journal_rows.set(row, "DOCNO", left(right(number, std::min<size_t>(number_length, 10)), 10));
    const bool marked = data.marked_every != 0 && (index + 1) % data.marked_every == 0;
    const bool posted = kind->posting && !marked && builder.random.next(100) < data.posted_percent;
    journal_rows.set(row, "CLOSED", posted ? "1" : "0");
    journal_rows.set(row, "ISMARK", marked ? "*" : " ");
    journal_rows.set(row, "VERSTAMP", right("1", 6));
    TableOut& header = builder.tables[kind_tables[kind].first];
    test::DbfRowSpec& header_row = header.add_row();
    header.set(header_row, "IDDOC", id);
    TableOut& lines = builder.tables[kind_tables[kind].second];
    const uint32_t line_count = min_lines + builder.random.next(max_lines - min_lines + 1);
    for (const DemoAttribute& attribute : kind->attributes) {
      if (!attribute.line) {
        header.set(header_row, "SP" + utf16_to_utf8(attribute.id),
                   builder.attribute_value(attribute, index));
      }
    }
    for (uint32_t line = 1; line <= line_count; ++line) {
      test::DbfRowSpec& line_row = lines.add_row();
      lines.set(line_row, "IDDOC", id);
      lines.set(line_row, "LINENO", std::to_string(line));
      for (const DemoAttribute& attribute : kind->attributes) {
        if (attribute.line) {
          lines.set(line_row, "SP" + utf16_to_utf8(attribute.id),
                    builder.attribute_value(attribute, line));
        }
      }
    }
  }
  builder.tables.push_back(std::move(journal_rows));

  TableOut constants;
  constants.folder = base;
  constants.name = "1SCONST";
  constants.description = u"Константы";
  constants.columns = {{"OBJID", 'C', 9, 0, u"ID object"},
                       {"ID", 'C', 4, 0, u"ID parameter"},
                       {"DATE", 'D', 8, 0, u"Date"},
                       {"VALUE", 'C', 23, 0, u"Value"},
                       {"DOCID", 'C', 9, 0, u"ID Document"},
                       {"TIME", 'C', 6, 0, u"Time"},
                       {"ACTNO", 'N', 6, 0, u"Action number"},
                       {"LINENO", 'N', 4, 0, u"Line number"},
                       {"TVALUE", 'C', 3, 0, u"Type of value"},
                       {"PARTNO", 'N', 3, 0, u"Part number"}};
  constants.tags = {{"IDD", "OBJID+ID+DTOS(DATE)+TIME+DOCID", ""}};
  for (const DemoObject& object : description.objects) {
    if (object.kind != u"constant") continue;
    test::DbfRowSpec& row = constants.add_row();
    constants.set(row, "OBJID", "     0   ");
    constants.set(row, "ID", kind_id(object.id));
    constants.set(row, "DOCID", "     0   ");
    const DemoAttribute& attribute = object.attributes.front();
    std::string value = attribute.type == 'B'
                            ? demo_object_id(std::stoull(utf16_to_utf8(object.value)))
                            : cp1251(object.value);
    constants.set(row, "VALUE", value.substr(0, 23));
    constants.set(row, "PARTNO", "0");
    constants.set(row, "ACTNO", "0");
    constants.set(row, "LINENO", "0");
    // A longer string goes on in further rows, numbered by PARTNO.
    for (size_t part = 1; part * 23 < value.size(); ++part) {
      test::DbfRowSpec& next = constants.add_row();
      constants.set(next, "OBJID", "     0   ");
      constants.set(next, "ID", kind_id(object.id));
      constants.set(next, "DOCID", "     0   ");
      constants.set(next, "VALUE", value.substr(part * 23, 23));
      constants.set(next, "PARTNO", std::to_string(part));
      constants.set(next, "ACTNO", "0");
      constants.set(next, "LINENO", "0");
    }
  }
  for (const PeriodicRow& periodic : builder.periodic_rows) {
    test::DbfRowSpec& row = constants.add_row();
    constants.set(row, "OBJID", periodic.object);
    constants.set(row, "ID", periodic.id);
    constants.set(row, "DATE", periodic.date);
    constants.set(row, "VALUE", periodic.value);
    constants.set(row, "DOCID", "     0   ");
    constants.set(row, "PARTNO", "0");
    constants.set(row, "ACTNO", "0");
    constants.set(row, "LINENO", "0");
  }
  builder.tables.push_back(std::move(constants));

  // The charts of accounts: one row per account in 1SACCS, its plan the chart's base-36 id, its
  // level the number of code segments, its subconto kinds in SC0..SC2
  // (4-character kind ids, blank when the slot is unused) with their turnover-only flags in
  // OSC0..OSC2.
  TableOut accounts;
  accounts.folder = base;
  accounts.name = "1SACCS";
  accounts.description = u"План счетов";
  accounts.columns = {
      {"ID", 'C', 9, 0, u"ID account"},        {"PLANID", 'C', 4, 0, u"ID plan"},
      {"SCHKOD", 'C', 20, 0, u"Code"},         {"SCHIM", 'C', 40, 0, u"Name"},
      {"MDID", 'C', 9, 0, u"Metadata ID"},     {"SCHV", 'C', 1, 0, u"Currency"},
      {"SCHKOL", 'C', 1, 0, u"Quantity"},      {"ISFOLDER", 'C', 1, 0, u"Group"},
      {"ACTIVE", 'C', 1, 0, u"Activity"},      {"LEVEL", 'C', 2, 0, u"Level"},
      {"SC0", 'C', 4, 0, u"Subconto kind 1"},  {"SC1", 'C', 4, 0, u"Subconto kind 2"},
      {"SC2", 'C', 4, 0, u"Subconto kind 3"},  {"OSC0", 'C', 1, 0, u"Turnover only 1"},
      {"OSC1", 'C', 1, 0, u"Turnover only 2"}, {"OSC2", 'C', 1, 0, u"Turnover only 3"}};
  uint64_t account_rows = 0;
  for (const DemoObject& object : description.objects) {
    if (object.kind != u"chart") continue;
    for (const DemoAccount& account : object.accounts) {
      test::DbfRowSpec& row = accounts.add_row();
      accounts.set(row, "ID", demo_object_id(++account_rows));
      accounts.set(row, "PLANID", kind_id(object.id));
      accounts.set(row, "SCHKOD", utf16_to_utf8(account.code));
      accounts.set(row, "SCHIM", cp1251(account.name));
      accounts.set(row, "MDID", right(base36(std::stoull(utf16_to_utf8(account.id))), 9));
      accounts.set(row, "SCHV", account.currency ? "1" : "0");
      accounts.set(row, "SCHKOL", account.quantity ? "1" : "0");
      accounts.set(row, "ISFOLDER", account.group ? "1" : "0");
      accounts.set(row, "ACTIVE", utf16_to_utf8(account.activity));
      const size_t level =
          1 + static_cast<size_t>(std::count(account.code.begin(), account.code.end(), u'.'));
      accounts.set(row, "LEVEL", std::to_string(level));
      for (size_t slot = 0; slot < account.subconto.size() && slot < 3; ++slot) {
        // The subconto kind as the 4-character kind id that totals and entries rows carry.
        accounts.set(row, "SC" + std::to_string(slot), kind_id(account.subconto[slot]));
      }
      // Every subconto keeps balances as well as turnovers.
      for (const char* flag : {"OSC0", "OSC1", "OSC2"}) accounts.set(row, flag, "0");
    }
  }
  if (account_rows != 0) {
    builder.tables.push_back(std::move(accounts));
    add_accounting_tables(builder.tables, base, data);
  }

  TableOut identities;
  identities.folder = base;
  identities.name = "1SUIDCTL";
  identities.description = u"Счетчики идентификаторов";
  identities.columns = {{"TYPEID", 'C', 4, 0, u"Type of object"}, {"MAXID", 'C', 9, 0, u"Max ID"}};
  identities.tags = {{"TYPEID", "TYPEID", ""}};
  test::DbfRowSpec& base_row = identities.add_row();
  identities.set(base_row, "TYPEID", "   0");
  identities.set(base_row, "MAXID", demo_object_id(documents));
  for (const auto& [id, rows] : builder.catalog_rows) {
    test::DbfRowSpec& row = identities.add_row();
    identities.set(row, "TYPEID", kind_id(id));
    identities.set(row, "MAXID", demo_object_id(rows));
  }
  builder.tables.push_back(std::move(identities));
  builder.tables.push_back(std::move(builder.blob));

  write_dictionary(builder.tables, base);
  for (TableOut& table : builder.tables) table.finish();
  write_users(description.users, base);
  if (account_rows != 0) write_demo_operations(description, folder);
}

}  // namespace pelmora77::demo
