#include "platform/com/handle_table.h"

#include <gtest/gtest.h>

#include "platform/com/dispatch_object.h"

namespace orvane {
namespace {

class Source : public DispatchObject<Source> {
 public:
  static MemberTable<Source> members() { return {}; }
};
class Target : public DispatchObject<Target> {
 public:
  static MemberTable<Target> members() { return {}; }
};

HRESULT failureOf(ObjectHandle handle) {
  try {
    objectOfHandle<Source>(handle);
    return S_OK;
  } catch (const ComError& e) {
    return e.hr();
  }
}

TEST(HandleTable, HandlesAreStableCheckedAndForgottenWithTheirObject) {
  auto source = makeCom<Source>();
  auto target = makeCom<Target>();
  const ObjectHandle handle = handleOf(*source);
  EXPECT_EQ(handleOf(*source), handle);
  EXPECT_NE(handleOf(*target), handle);
  EXPECT_GT(handle, 0);
  EXPECT_LT(handle, ObjectHandle{1} << 31);  // survives a 32-bit argument and a script number
  EXPECT_NE(handle, static_cast<ObjectHandle>(reinterpret_cast<std::uintptr_t>(source.get())));
  EXPECT_EQ(&objectOfHandle<Source>(handle), source.get());

  EXPECT_EQ(failureOf(handleOf(*target)), E_INVALIDARG);  // an object of another class
  EXPECT_EQ(failureOf(0), E_INVALIDARG);
  EXPECT_EQ(failureOf(-1), E_INVALIDARG);
  EXPECT_EQ(failureOf(handle + 1000), E_INVALIDARG);

  source = nullptr;  // the object dies: its handle means nothing any more
  EXPECT_EQ(failureOf(handle), E_INVALIDARG);
  auto again = makeCom<Source>();
  EXPECT_NE(handleOf(*again), handle);  // never reused, even if the address is
}

}  // namespace
}  // namespace orvane
