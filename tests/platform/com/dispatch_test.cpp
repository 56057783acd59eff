/*
 * Tests dispatch members declared through MemberTable. Each member has a name, a dispid, and a
 * getter, setter or method, with optional defaults. The table resolves names without regard to
 * case, converts each argument to the member's parameter type, fills omitted optional arguments,
 * and turns bad calls into DISP_E codes. callMethod, getProperty and putProperty call by name.
 * NamedMember resolves a callback name once and can skip a missing optional name. dispatchOf takes
 * the dispatch object out of a Variant.
 */
#include "platform/com/dispatch.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/com/call_by_name.h"
#include "platform/com/dispatch_object.h"

namespace orvane {
namespace {

// A small class with every shape of member: property get/put, read-only property, methods
// with optional arguments (with and without defaults), conversions and object arguments.
class Account : public DispatchObject<Account> {
 public:
  // balance is one property whose get and put share dispid 1. deposit defaults to 1.0, describe's
  // default is the missing marker, and entry takes a 16-bit index.
  static MemberTable<Account> members() {
    return MemberTable<Account>()
        .property(L"balance", 1, &Account::balance, &Account::setBalance)
        .get(L"owner", 2, &Account::owner)
        .method(L"deposit", 3, &Account::deposit, {Variant(1.0)})
        .method(L"describe", 4, &Account::describe, {Variant::missing()})
        .method(L"transferTo", 5, &Account::transferTo)
        .method(L"isOpen", 6, &Account::isOpen)
        .method(L"reset", 7, &Account::reset)
        .get(L"entry", 8, &Account::entry);
  }
  double balance() const { return balance_; }
  void setBalance(double value) { balance_ = value; }
  std::wstring owner() const { return L"Ann"; }
  double deposit(double amount) { return balance_ += amount; }
  // A missing argument arrives as VT_ERROR, so describe() with no argument gives "plain".
  std::wstring describe(const Variant& suffix) const {
    return suffix.vt() == VT_ERROR ? L"plain" : L"with " + toText(suffix);
  }
  // The first argument arrives as an Account. A null one throws E_POINTER from the member itself,
  // before either balance changes.
  void transferTo(ComPtr<Account> other, std::int32_t amount) {
    if (!other) throw ComError(E_POINTER, L"no account");
    balance_ -= amount;
    other->balance_ += amount;
  }
  bool isOpen() const noexcept { return true; }
  void reset() { balance_ = 0; }
  // The 16-bit index makes 70000 overflow in the failure cases; index 4 gives 40.
  std::int32_t entry(std::int16_t index) const { return index * 10; }

 private:
  double balance_ = 0;
};

// A second class, used to pass an object of the wrong class to transferTo.
class Other : public DispatchObject<Other> {
 public:
  static MemberTable<Other> members() { return MemberTable<Other>().method(L"ping", 1, &Other::ping); }
  std::int32_t ping() { return 1; }
};

// Tests name lookup: it ignores case. An unknown name gives an empty optional from findName, but a
// ComError with DISP_E_UNKNOWNNAME from idOfName.
TEST(DispatchNames, LookupIgnoresCaseAndUnknownNamesAreReported) {
  auto account = makeCom<Account>();
  EXPECT_EQ(account->idOfName(L"Balance"), 1);
  EXPECT_EQ(account->idOfName(L"TRANSFERTO"), 5);
  EXPECT_FALSE(account->findName(L"balances").has_value());
  // Listed once per name (a property's get and put share theirs), in table order.
  const auto names = Account::memberTable().names();
  ASSERT_EQ(names.size(), 8u);
  EXPECT_EQ(names[0], (std::pair<std::wstring, DispId>{L"balance", 1}));
  EXPECT_EQ(names[1], (std::pair<std::wstring, DispId>{L"owner", 2}));
  try {
    account->idOfName(L"withdraw");
    FAIL();
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), DISP_E_UNKNOWNNAME);
  }
}

TEST(DispatchInvoke, PropertiesMethodsAndDefaults) {
  auto account = makeCom<Account>();
  putProperty(*account, L"balance", Variant(L"12.5"));  // text converts to the put's double
  EXPECT_EQ(getProperty(*account, L"BALANCE"), Variant(12.5));
  // The balance goes 12.5, then +1 by default gives 13.5, an explicit missing also takes the
  // default for 14.5, and an int32 6 converts to double for 20.5.
  EXPECT_EQ(callMethod(*account, L"deposit"), Variant(13.5));  // default of 1
  EXPECT_EQ(callMethod(*account, L"deposit", {Variant::missing()}), Variant(14.5));
  EXPECT_EQ(callMethod(*account, L"deposit", {Variant(std::int32_t{6})}), Variant(20.5));
  EXPECT_EQ(callMethod(*account, L"describe"), Variant(L"plain"));
  EXPECT_EQ(callMethod(*account, L"describe", {Variant(std::int32_t{3})}), Variant(L"with 3"));
  EXPECT_EQ(callMethod(*account, L"isOpen"), Variant::fromBool(true));
  // A void member returns an empty Variant.
  EXPECT_EQ(callMethod(*account, L"reset"), Variant());
  // The text "4" converts to the 16-bit index 4, and entry returns 4 * 10.
  EXPECT_EQ(getProperty(*account, L"entry", {Variant(L"4")}), Variant(std::int32_t{40}));
  // A script's "obj.owner" may arrive as method-or-get.
  EXPECT_EQ(account->invoke(2, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}), Variant(L"Ann"));
}

TEST(DispatchInvoke, ObjectArgumentsArriveAsTheirClass) {
  auto from = makeCom<Account>();
  auto to = makeCom<Account>();
  // A dispatch pointer to an Account converts to the ComPtr<Account> parameter: 5 moves from one
  // balance to the other.
  callMethod(*from, L"transferTo", {Variant::fromDispatch(ComPtr<Unknown>(to)), Variant(std::int32_t{5})});
  EXPECT_EQ(from->balance(), -5);
  EXPECT_EQ(to->balance(), 5);
  // By reference, as a script's variable may be passed.
  Variant held = Variant::fromDispatch(ComPtr<Unknown>(to));
  // The reference is followed to the held object, so to's balance goes from 5 to 6.
  callMethod(*from, L"transferTo", {Variant::byRef(&held), Variant(std::int32_t{1})});
  EXPECT_EQ(to->balance(), 6);
}

// One refused call: a label, the dispid and flags to invoke with, the arguments, and the HRESULT
// it must give.
struct InvokeFailure {
  const char* what;
  DispId id;
  InvokeFlags flags;
  std::vector<Variant> args;
  HRESULT expected;
};

TEST(DispatchInvoke, FailuresGiveTheirCodes) {
  auto other = makeCom<Other>();
  // Ids 1 to 8 are Account's. Each case breaks one rule: a member that does not exist, wrong flags
  // for the member, a wrong argument count, a required argument left missing, an argument that
  // will not convert or is out of range, an object of another class, or the member's own throw.
  const std::vector<InvokeFailure> cases = {
      {"unknown id", 99, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND},
      {"put on a read-only property", 2, DISPATCH_PROPERTYPUT, {Variant(L"Bob")}, DISP_E_MEMBERNOTFOUND},
      {"get of a method", 3, DISPATCH_PROPERTYGET, {}, DISP_E_MEMBERNOTFOUND},
      {"method call of a property", 1, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND},
      {"too many arguments", 3, DISPATCH_METHOD, {Variant(1.0), Variant(2.0)}, DISP_E_BADPARAMCOUNT},
      {"too few arguments", 5, DISPATCH_METHOD, {Variant::null()}, DISP_E_BADPARAMCOUNT},
      {"put without a value", 1, DISPATCH_PROPERTYPUT, {}, DISP_E_BADPARAMCOUNT},
      {"required argument omitted", 5, DISPATCH_METHOD, {Variant::missing(), Variant(std::int32_t{1})},
       DISP_E_PARAMNOTOPTIONAL},
      {"text that is no number", 3, DISPATCH_METHOD, {Variant(L"ten")}, DISP_E_TYPEMISMATCH},
      {"NULL for a number", 3, DISPATCH_METHOD, {Variant::null()}, DISP_E_TYPEMISMATCH},
      {"number out of range", 8, DISPATCH_PROPERTYGET, {Variant(std::int32_t{70000})}, DISP_E_OVERFLOW},
      {"number for an object", 5, DISPATCH_METHOD, {Variant(1.0), Variant(std::int32_t{1})}, DISP_E_TYPEMISMATCH},
      {"object of another class", 5, DISPATCH_METHOD,
       {Variant::fromDispatch(ComPtr<Unknown>(other)), Variant(std::int32_t{1})}, DISP_E_TYPEMISMATCH},
      {"second argument bad", 5, DISPATCH_METHOD,
       {Variant::fromDispatch(nullptr), Variant(L"x")}, DISP_E_TYPEMISMATCH},
      {"member's own failure", 5, DISPATCH_METHOD, {Variant::fromDispatch(nullptr), Variant(std::int32_t{1})},
       E_POINTER},
  };
  // Each case gets a fresh account, and its balance must still be 0 afterward. So no refused call
  // may run the member, and the E_POINTER case throws before changing anything.
  for (const auto& c : cases) {
    auto account = makeCom<Account>();
    try {
      account->invoke(c.id, c.flags, c.args);
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const ComError& e) {
      EXPECT_EQ(e.hr(), c.expected) << c.what;
    }
    EXPECT_EQ(account->balance(), 0) << c.what << ": a refused call changed the object";
  }
}

// Argument numbers in the description count from 1, so the text "x" in the second position is
// "argument 2".
TEST(DispatchInvoke, ConversionFailureNamesTheArgument) {
  auto account = makeCom<Account>();
  try {
    callMethod(*account, L"transferTo", {Variant::fromDispatch(nullptr), Variant(L"x")});
    FAIL();
  } catch (const ComError& e) {
    EXPECT_NE(e.description().find(L"argument 2"), std::wstring::npos);
  }
}

// The wrapper counts calls and turns a ComError into E_ABORT. The deposit with its default returns
// 1.0 after one wrap. The text "x" fails to convert before the wrapper runs, so the count stays 1.
// The null account reaches the member, so its E_POINTER comes out as E_ABORT and the count becomes
// 2.
TEST(DispatchInvoke, AWrapperRunsTheMemberButNotTheArgumentConversions) {
  auto account = makeCom<Account>();
  int wrapped = 0;
  const MemberTableCore::Around around = [&](const MemberTableCore::MemberCall& member) {
    ++wrapped;
    try {
      return member();
    } catch (const ComError&) {
      throw ComError(E_ABORT);
    }
  };
  const auto& table = Account::memberTable();
  EXPECT_EQ(table.invoke(*account, 3, DISPATCH_METHOD, {}, &around), Variant(1.0));
  EXPECT_EQ(wrapped, 1);
  EXPECT_THROW(table.invoke(*account, 3, DISPATCH_METHOD, std::vector<Variant>{Variant(L"x")}, &around), ComError);
  EXPECT_EQ(wrapped, 1);  // the conversion failed before the member was reached
  try {
    table.invoke(*account, 5, DISPATCH_METHOD, std::vector<Variant>{Variant::fromDispatch(nullptr), Variant(1.0)},
                 &around);
    FAIL();
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), E_ABORT);  // the member's own failure went through the wrapper
  }
  EXPECT_EQ(wrapped, 2);
}

// Building the table throws std::logic_error for a name repeated in another case, the same member
// declared twice, one dispid used twice, and a default given to reset, which takes no arguments. A
// property's get and put under one name and id are allowed.
TEST(MemberTableBuild, ConflictingDeclarationsAreRefused) {
  using T = Account;
  EXPECT_THROW(MemberTable<T>().get(L"owner", 1, &T::owner).method(L"OWNER", 2, &T::reset),
               std::logic_error);
  EXPECT_THROW(MemberTable<T>().get(L"owner", 1, &T::owner).get(L"owner", 1, &T::owner), std::logic_error);
  EXPECT_THROW(MemberTable<T>().get(L"owner", 1, &T::owner).method(L"reset", 1, &T::reset), std::logic_error);
  EXPECT_THROW(MemberTable<T>().method(L"reset", 1, &T::reset, {Variant(1.0)}), std::logic_error);
  EXPECT_NO_THROW(MemberTable<T>().property(L"balance", 1, &T::balance, &T::setBalance));
}

// A callback object that offers only some of the names a caller may call.
class Handler : public DispatchObject<Handler> {
 public:
  // Declares only groupComplete, at dispid 7; groupInitiated is left out on purpose.
  static MemberTable<Handler> members() {
    return MemberTable<Handler>().method(L"groupComplete", 7, &Handler::groupComplete);
  }
  // Records each size, then returns true for sizes above 1 and an empty Variant otherwise.
  Variant groupComplete(std::int32_t size) {
    calls.push_back(size);
    return size > 1 ? Variant::fromBool(true) : Variant();
  }
  std::vector<std::int32_t> calls;
};

// Names resolve to ids at construction, without regard to case. With kOptional, a missing name
// gets DISPID_UNKNOWN and its call returns an empty Variant without reaching the object. Without
// kOptional, a missing name throws. A null object throws even when optional, and
// callbackResultIsTrue rejects text.
TEST(NamedMember, ResolvedOnceAndMissingOptionalNamesAreSkipped) {
  auto handler = makeCom<Handler>();
  const NamedMember complete(ComPtr<Dispatch>(handler), L"GROUPCOMPLETE");
  const NamedMember initiated(ComPtr<Dispatch>(handler), L"groupInitiated", kOptional);
  EXPECT_TRUE(complete.exists());
  EXPECT_EQ(complete.id(), 7);
  EXPECT_FALSE(initiated.exists());
  EXPECT_EQ(initiated.id(), DISPID_UNKNOWN);
  EXPECT_EQ(initiated.call({Variant(std::int32_t{1})}), Variant());

  EXPECT_FALSE(callbackResultIsTrue(complete.call({Variant(std::int32_t{1})})));  // EMPTY is false
  EXPECT_TRUE(callbackResultIsTrue(complete.call({Variant(std::int32_t{2})})));
  EXPECT_EQ(handler->calls, (std::vector<std::int32_t>{1, 2}));

  EXPECT_THROW(NamedMember(ComPtr<Dispatch>(handler), L"groupInitiated"), ComError);
  EXPECT_THROW(NamedMember(nullptr, L"x", kOptional), ComError);
  EXPECT_THROW(callbackResultIsTrue(Variant(L"maybe")), ComError);
}

// dispatchOf accepts an object given as a dispatch or an unknown pointer and returns the same
// object. A null dispatch gives a null result. A number, or an unknown object that is not a
// dispatch object, throws.
TEST(DispatchOf, AcceptsObjectsOnly) {
  auto handler = makeCom<Handler>();
  EXPECT_EQ(dispatchOf(Variant::fromDispatch(ComPtr<Unknown>(handler))).get(), handler.get());
  EXPECT_EQ(dispatchOf(Variant::fromUnknown(ComPtr<Unknown>(handler))).get(), handler.get());
  EXPECT_FALSE(dispatchOf(Variant::fromDispatch(nullptr)));
  EXPECT_THROW(dispatchOf(Variant(std::int32_t{5})), ComError);
  EXPECT_THROW(dispatchOf(Variant::fromUnknown(makeCom<Unknown>())), ComError);
}

}  // namespace
}  // namespace orvane
