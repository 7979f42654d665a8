/*
 * Tests the engine's growable pointer array: growth in steps of 32, ordered and swap removal,
 * insertion and lookup, and the three delete policies that decide what happens to the pointed-to
 * elements when the array is destroyed. Tracked logs each destruction into a shared vector, and
 * Counted is reference counted and counts its deaths in a shared int. Because of this, each policy
 * test reads its result after the array's scope has ended.
 */
#include "engine/foundation/array.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/ref_counting.h"

namespace {

// Records the order in which elements are destroyed.
struct Tracked {
    explicit Tracked(int id, std::vector<int>* log) : id(id), log(log) {}
    ~Tracked() { log->push_back(id); }
    int id;
    std::vector<int>* log;
};

struct Counted : KX::RefCounting {
    explicit Counted(int* deaths) : deaths(deaths) {}
    ~Counted() override { ++*deaths; }
    int* deaths;
};

TEST(Array, GrowsBy32AndKeepsOrder) {
    KX::Array<int*> a;
    int values[70];
    for (int i = 0; i < 70; ++i) {
        ASSERT_TRUE(a.Add(&values[i]));
        // Capacity is the count rounded up to the next multiple of 32: 32 after the first add, 64
        // after 33 adds, 96 after 70.
        EXPECT_EQ(a.capacity, (a.Count() - 1) / 32 * 32 + 32) << "after " << a.Count();
    }
    for (int i = 0; i < 70; ++i)
        EXPECT_EQ(a[i], &values[i]);
    a.RemoveAt(0);
    EXPECT_EQ(a[0], &values[1]);
    // RemoveAtSwap fills the hole with the last element, values[69], instead of shifting; after
    // both removals the count is 70 - 2 = 68.
    a.RemoveAtSwap(0);
    EXPECT_EQ(a[0], &values[69]);
    EXPECT_EQ(a.Count(), 68u);
    a.Insert(1, &values[0]);
    EXPECT_EQ(a[1], &values[0]);
    EXPECT_EQ(a.IndexOf(&values[0]), 1);
    a.Clear();
    EXPECT_EQ(a.Count(), 0u);
    // Clear also releases the storage, since capacity drops back to 0.
    EXPECT_EQ(a.capacity, 0u);
}

TEST(Array, DeletePolicyDeleteVisitsLastToFirstAndSkipsNull) {
    std::vector<int> log;
    {
        KX::Array<Tracked*, KX::DeletePolicy_Delete> a;
        a.Add(new Tracked(1, &log));
        a.Add(nullptr);
        a.Add(new Tracked(3, &log));
    }
    // The log shows the null slot is skipped and that elements are deleted from last to first.
    EXPECT_EQ(log, (std::vector<int>{3, 1}));
}

TEST(Array, DeletePolicyReleaseReleasesEachOnceAndSharedOnesSurvive) {
    int deaths = 0;
    Counted* shared = new Counted(&deaths);
    // The extra reference lets shared outlive the array's Release, while the element held only by
    // the array dies, so deaths is 1 until the final Release.
    shared->AddRef();
    {
        KX::Array<Counted*, KX::DeletePolicy_Release> a;
        a.Add(new Counted(&deaths));
        a.Add(shared);
    }
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(shared->ReferenceCount(), 1);
    EXPECT_EQ(shared->Release(), 0);
    EXPECT_EQ(deaths, 2);
}

TEST(Array, NoDeletePolicyLeavesElementsAlone) {
    std::vector<int> log;
    Tracked kept(7, &log);
    {
        KX::Array<Tracked*, KX::DeletePolicy_NoDelete> a;
        a.Add(&kept);
    }
    EXPECT_TRUE(log.empty());
}

}  // namespace
