// The tests' own contexts at the end of a program: a scope still alive when
// the program exits (held by an object of static storage, ended by the exit
// handlers) ends its context as any scope does, with nothing read after it
// was freed.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "io/AsyncThread.h"
#include "io/Context.h"
#include "support/ConnectionKit.h"
#include "support/ContextScope.h"

namespace velmora::context_scope_test {

// Made before main, so before anything a scope sets up for itself: the exit
// handlers end its scope after every static object made since.
std::optional<test::ContextScope> heldUntilExit;

TEST(ContextScopeAtExit, AScopeAliveAtExitEndsItsContextBeforeTheStaticsGo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        heldUntilExit.emplace(
            Context::Seam{[] {}, [] { std::fputs("the scope's seam was removed\n", stderr); }});
        // The context is used: its threads run until the scope's end.
        test::DrainIoThread(AsyncThread::Listen);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "the scope's seam was removed");
}

// Scopes end in any order; each end leaves the seams of the others.
TEST(ContextScopeAtExit, ScopesEndedOutOfOrderKeepTheOthersSeams) {
  int installedA = 0;
  int installedB = 0;
  auto a = std::make_optional<test::ContextScope>(Context::Seam{[&] { ++installedA; }, [] {}});
  auto b = std::make_optional<test::ContextScope>(Context::Seam{[&] { ++installedB; }, [] {}});
  EXPECT_EQ(installedA, 2);  // its own context, then b's
  EXPECT_EQ(installedB, 1);
  a.reset();
  EXPECT_EQ(installedA, 2);
  EXPECT_EQ(installedB, 2);
  b.reset();
  EXPECT_EQ(installedB, 2);
}

}  // namespace velmora::context_scope_test
