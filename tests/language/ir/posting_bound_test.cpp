// The posting-bound checks of a bank: every link of the chain from the bank's epoch through the
// receiver's handle to the member's entry, each refusal with its own text, and handles issued
// from the bank's slot index.
#include "language/ir/posting_bound.h"

#include <gtest/gtest.h>

namespace pelmora77::module_ir {
namespace {

using module::RuntimeValue;

RuntimeValue object(std::string_view context, std::string_view text) {
  RuntimeValue value = RuntimeValue::from_text_with_context(context, text);
  return value;
}

// A bank with one value-table slot (generation 7) holding entries 0 (prepared value 42),
// 1 (unhandled, no message), 2 (prepared error "boom"), 3 (handler), 4 (handler kind without one).
struct Bank {
  Bank() {
    auto epoch = std::make_shared<module::BoundEpoch>();
    epoch->epoch = epoch->created = 9;
    epoch->sealed = true;
    epoch->active = true;
    state.bank = epoch;
    state.owns_bank = true;
    PostingBoundSlot slot;
    slot.owner_class = 2;
    slot.owner_kind = 4;
    slot.generation = 7;
    slot.object = object("value_table", "t1");
    const auto entry = [](uint8_t kind) {
      PostingBoundEntry made;
      made.epoch = 9;
      made.owner_kind = 4;
      made.generation = 7;
      made.kind = kind;
      return made;
    };
    slot.entries[0] = entry(entry_kind::prepared_value);
    slot.entries[0].prepared = RuntimeValue::from_integer(42);
    slot.entries[1] = entry(entry_kind::unhandled);
    slot.entries[2] = entry(entry_kind::prepared_error);
    slot.entries[2].message = "boom";
    slot.entries[3] = entry(entry_kind::handler);
    slot.entries[3].handler = [](PostingBoundEntry&, const KnownMemberCall& call) {
      PostingBoundResult result;
      result.failed = false;
      result.value = call.arguments != nullptr ? call.arguments[0].value : RuntimeValue();
      return result;
    };
    slot.entries[4] = entry(entry_kind::handler);
    state.slots.push_back(std::move(slot));
    receiver = find_bound_origin(state, object("value_table", "t1"));
  }
  PostingBoundResult check(uint32_t key, const BoundValue* argument = nullptr) {
    guard = state.bank;
    KnownMemberCall call{&receiver, argument, argument != nullptr ? 1u : 0u, &guard};
    return check_posting_bound_epoch(state, key, call);
  }
  PostingBoundState state;
  BoundValue receiver;
  std::shared_ptr<module::BoundEpoch> guard;
};

TEST(PostingBound, EachBrokenLinkHasItsOwnText) {
  struct Case {
    const char* name;
    void (*breaks)(Bank&);
    uint32_t key;
    const char* error;
  };
  const Case cases[] = {
      {"no epoch", [](Bank& b) { b.state.bank.reset(); }, 0,
       "posting-bound-epoch-mismatch;source=bank;reason=missing-epoch"},
      {"unsealed", [](Bank& b) { b.state.bank->sealed = false; }, 0,
       "posting-bound-epoch-mismatch;source=bank;reason=unsealed;epoch=9"},
      {"inactive", [](Bank& b) { b.state.bank->active = false; }, 0,
       "posting-bound-epoch-mismatch;source=bank;reason=inactive;epoch=9"},
      {"no handle", [](Bank& b) { b.receiver.origin.present = 0; }, 0,
       "posting-bound-epoch-mismatch;source=bank;reason=missing-receiver;epoch=9"},
      {"handle of another epoch", [](Bank& b) { b.receiver.origin.epoch = 3; }, 0,
       "posting-bound-epoch-mismatch;source=bank;reason=receiver-epoch;epoch=9;receiver=3"},
      {"slot at the table's size", [](Bank& b) { b.receiver.origin.slot = 1; }, 0,
       "posting-bound-instance-mismatch"},
      {"owner kind differs", [](Bank& b) { b.receiver.origin.owner_kind = 6; }, 0,
       "posting-bound-owner-mismatch"},
      {"generation differs", [](Bank& b) { b.receiver.origin.generation = 8; }, 0,
       "posting-bound-instance-mismatch"},
      {"member not bound", [](Bank&) {}, 17, "posting-reference-not-bound"},
      {"entry of another epoch", [](Bank& b) { b.state.slots[0].entries[0].epoch = 5; }, 0,
       "posting-bound-epoch-mismatch;source=bank;reason=entry-epoch;entry=5;receiver=9"},
      {"entry of another generation", [](Bank& b) { b.state.slots[0].entries[0].generation = 1; },
       0, "posting-bound-instance-mismatch"},
      {"unhandled entry", [](Bank&) {}, 1, "runtime-member-unhandled"},
      {"prepared error", [](Bank&) {}, 2, "boom"},
      {"handler entry without handler", [](Bank&) {}, 4, "posting-bound-entry-unavailable"},
  };
  for (const Case& c : cases) {
    Bank bank;
    c.breaks(bank);
    const PostingBoundResult result = bank.check(c.key);
    EXPECT_TRUE(result.failed) << c.name;
    EXPECT_EQ(result.error, c.error) << c.name;
  }
}

TEST(PostingBound, AGuardOfAnotherEpochNamesBothNumbers) {
  Bank bank;
  auto other = std::make_shared<module::BoundEpoch>();
  other->epoch = 4;
  KnownMemberCall call{&bank.receiver, nullptr, 0, &other};
  EXPECT_EQ(check_posting_bound_epoch(bank.state, 0, call).error,
            "posting-bound-epoch-mismatch;source=bank;reason=guard-bank;epoch=9;guard=4");
  call.guard = nullptr;
  EXPECT_EQ(check_posting_bound_epoch(bank.state, 0, call).error,
            "posting-bound-epoch-mismatch;source=bank;reason=missing-guard;epoch=9");
}

TEST(PostingBound, EntriesAnswerWithTheirValueOrTheirHandler) {
  Bank bank;
  const PostingBoundResult prepared = bank.check(0);
  ASSERT_FALSE(prepared.failed);
  EXPECT_EQ(prepared.value.integer(), 42);
  // A handler's object value without a handle gets the handle of its slot.
  const BoundValue argument{object("value_table", "t1"), {}};
  const PostingBoundResult handled = bank.check(3, &argument);
  ASSERT_FALSE(handled.failed);
  EXPECT_EQ(handled.value.text(), "t1");
  EXPECT_TRUE(handled.origin.present);
  EXPECT_EQ(handled.origin.generation, 7u);
}

TEST(PostingBound, HandlesComeFromTheFirstSlotOfTheSameObjectUnderAnActiveEpoch) {
  Bank bank;
  EXPECT_TRUE(bank.receiver.origin.present);
  EXPECT_EQ(bank.receiver.origin.epoch, 9u);
  EXPECT_EQ(bank.receiver.origin.owner_class, 2);
  // A text equal to the slot's handle is no object.
  EXPECT_FALSE(find_bound_origin(bank.state, RuntimeValue::from_text("t1")).origin.present);
  // A slot added later is indexed at the next lookup; the lower position of two equal wins.
  PostingBoundSlot twin = bank.state.slots[0];
  twin.generation = 99;
  bank.state.slots.push_back(twin);
  PostingBoundSlot other;
  other.object = object("value_table", "t2");
  bank.state.slots.push_back(other);
  EXPECT_EQ(find_bound_origin(bank.state, object("value_table", "t1")).origin.generation, 7u);
  EXPECT_EQ(find_bound_origin(bank.state, object("value_table", "t2")).origin.slot, 2u);
  bank.state.bank->active = false;
  EXPECT_FALSE(find_bound_origin(bank.state, object("value_table", "t1")).origin.present);
}

TEST(PostingBound, TheKeyHashTakesTheContextBeforeTheText) {
  EXPECT_NE(value_handle_key_hash(object("A", "B")), value_handle_key_hash(object("B", "A")));
  EXPECT_EQ(value_handle_key_hash(object("A", "B")), value_handle_key_hash(object("A", "B")));
}

TEST(PostingBound, EpochNumbersStartAboveZeroAndGrow) {
  const uint64_t first = module::next_bound_epoch_number();
  EXPECT_GT(first, 0u);
  EXPECT_GT(module::next_bound_epoch_number(), first);
}

}  // namespace
}  // namespace pelmora77::module_ir
