// The readable description of the demo base's configuration and data (a small line-based text,
// tools/demo_base/data/demo_base.txt): enumerations, catalogs, documents, the journal and
// constants with their metadata identifiers and attributes, and the sizes of the generated data.
// From it the builder writes the base's tables and the tests build the model they compare with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "metadata/model/application_model.h"

namespace pelmora77::demo {

// Attribute types: S string (length 0: unlimited, kept in 1SBLOB), N number, D date,
// B catalog reference, O document reference, E enumeration value.
struct DemoAttribute {
  std::u16string id;
  std::u16string name;
  char type = 'S';
  int32_t length = 0;
  int32_t precision = 0;
  std::u16string reference;  // B, O, E: the referenced object's identifier
  bool line = false;         // a document's table-part attribute
  bool periodic = false;     // a catalog attribute whose values have dates (kept in 1SCONST)
};

// An account of a chart: its code (segments joined by "."; its level is their count), name,
// activity ("1" active, "2" passive, "3" both), flags and the subconto kinds it is kept by.
struct DemoAccount {
  std::u16string id;
  std::u16string code;
  std::u16string name;
  std::u16string activity = u"3";
  bool group = false;
  bool currency = false;
  bool quantity = false;
  bool off_balance = false;
  std::vector<std::u16string> subconto;  // subconto kind identifiers, at most three
};

struct DemoObject {
  std::u16string kind;  // "catalog", "document", "enumeration", "journal", "constant", "chart",
                        // "subconto"
  std::u16string id;
  std::u16string name;
  int32_t code_length = 0;
  int32_t description_length = 0;
  int32_t levels = 1;
  int32_t number_length = 0;
  bool posting = false;
  // Documents: the accounting flag, the operation mode (1 always, 2 selective, 3 on posting only,
  // 0 none) and whether the generated documents of the journal include this kind (the
  // "Операция" document is written by the document writer instead, see DemoOperation).
  bool accounting = false;
  uint8_t operation_mode = 0;
  bool generated = true;
  uint32_t rows = 0;
  uint32_t folders = 0;
  std::vector<std::u16string> names;        // catalog rows' descriptions, used in turn
  std::vector<DemoAttribute> attributes;    // catalogs, documents; a constant holds one
  std::vector<std::u16string> members;      // journal: document identifiers
  std::vector<std::u16string> value_names;  // enumeration: value identifiers and names
  std::vector<std::u16string> value_ids;
  std::u16string value;               // constant: its value text (or the catalog row number for B)
  std::vector<DemoAccount> accounts;  // chart: its accounts in storage order
  std::u16string reference;           // subconto: the catalog its values come from
};

struct DemoData {
  uint32_t documents = 0;
  uint32_t min_lines = 1;
  uint32_t max_lines = 1;
  uint32_t months = 1;
  int32_t start_year = 2026;
  uint32_t marked_every = 0;  // every n-th document is marked for deletion
  uint32_t posted_percent = 0;
};

// A user of the base's user list (usrdef\users.usr). The password is the description's
// setting; an empty one means the user has none.
struct DemoUser {
  std::u16string name;
  std::u16string full_name;  // the name when not given
  std::u16string interface_name;
  std::u16string rights_name;
  std::u16string password;
};

// One posting of a demo operation: the debit and credit accounts by code, the sum and the
// quantity (empty when none). The subconto slots of the accounts are filled by the builder.
struct DemoEntry {
  std::u16string debit;
  std::u16string credit;
  std::string sum;
  std::string quantity;
};

// An accounting operation the builder writes through the document writer: a standalone
// operation of the document kind `document` on `date` ("YYYYMMDD") with its content and entries.
struct DemoOperation {
  std::u16string document;
  std::string date;
  std::u16string content;
  std::vector<DemoEntry> entries;
};

struct DemoDescription {
  std::vector<DemoObject> objects;  // in file order
  DemoData data;
  std::vector<DemoUser> users;            // in file order
  std::vector<DemoOperation> operations;  // in file order

  const DemoObject* find(const std::u16string& kind, const std::u16string& id) const;
};

// Throws std::runtime_error "demo description line N: ..." for a line it cannot read.
DemoDescription parse_demo_description(const std::string& utf8_text);
DemoDescription read_demo_description(const std::u16string& path);

// The model the description stands for: catalogs and documents with their attributes,
// enumerations, constants, the journal, and the charts of accounts with their subconto kinds.
application::ApplicationModel demo_model(const DemoDescription& description);

}  // namespace pelmora77::demo
