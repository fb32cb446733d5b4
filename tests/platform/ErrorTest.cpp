/*
 * Checks the error value and the holder that carries either a value or an error. An error built
 * from an errno keeps that code and the system's strerror text. A holder tests true only when it
 * has a value. value_or falls back only on failure, and == compares held values only. A move-only
 * value can be moved out, and ErrorOr<void> only succeeds or fails.
 */
#include "platform/process/Error.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Error, FromErrnoKeepsTheKindAndTheSystemsWords) {
  const Error error = Error::FromErrno(ENOSPC);
  EXPECT_EQ(error.code, ENOSPC);
  EXPECT_EQ(error.text, std::strerror(ENOSPC));
}

TEST(ErrorOr, HoldsEitherTheValueOrTheError) {
  const ErrorOr<std::string> value = std::string("text");
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, "text");
  EXPECT_EQ(value->size(), 4u);
  EXPECT_EQ(value.value_or("other"), "text");
  EXPECT_TRUE(value == "text");
  EXPECT_FALSE(value == "other");

  const ErrorOr<std::string> failure = Error{ENOENT, "gone"};
  ASSERT_FALSE(failure);
  EXPECT_EQ(failure.error().code, ENOENT);
  EXPECT_EQ(failure.error().text, "gone");
  EXPECT_EQ(failure.value_or("other"), "other");
  EXPECT_FALSE(failure == "gone") << "a failure equals no value, not even its own text";
}

TEST(ErrorOr, HandsAMoveOnlyValueOn) {
  ErrorOr<std::unique_ptr<int>> held = std::make_unique<int>(7);
  ASSERT_TRUE(held);
  const std::unique_ptr<int> taken = std::move(*held);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(*taken, 7);
}

TEST(ErrorOr, AStepWithoutAValueSucceedsOrFails) {
  // A default-built ErrorOr<void> counts as success, with no error to carry.
  const ErrorOr<void> done;
  EXPECT_TRUE(done);
  const ErrorOr<void> failed = Error::FromErrno(EACCES);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, EACCES);
}

}  // namespace
