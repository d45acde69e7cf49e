// The journal hook tests write to: each hook a behaviour runs appends a line such as
// "a.start", and the test compares what one step wrote with the lines it expects.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using Lines = std::vector<std::string>;

/// The journal of the test binary: one per process, so test behaviours can write to
/// it from any hook without a pointer to their test.
inline Lines& journal() {
    static Lines j;
    return j;
}

/// A fixture that starts each test with an empty journal.
class TestJournal : public ::testing::Test {
protected:
    void SetUp() override { journal().clear(); }
    /// What was written since the last take; the journal starts afresh.
    static Lines take() {
        Lines l = std::move(journal());
        journal().clear();
        return l;
    }
};
