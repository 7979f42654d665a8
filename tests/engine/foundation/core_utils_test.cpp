/*
 * Checks small foundation helpers: integer and angle arithmetic, C string helpers, Base64, Base255
 * and XML text encodings, case-insensitive name/value lists, vector and matrix maths, bound method
 * closures and the two-stage sort. Bytes turns a TString into a std::string of its full Length, so
 * embedded zero bytes take part in the comparisons. Most tests are tables of input and expected
 * output checked in a loop, with the input echoed in the failure message.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/closures.h"
#include "engine/foundation/encodings.h"
#include "engine/foundation/matrix4x4.h"
#include "engine/foundation/quick_sort.h"
#include "engine/foundation/string_pairs.h"
#include "engine/foundation/utils.h"
#include "engine/foundation/vector.h"

namespace {

using namespace KX;

std::string Bytes(const TString& s) {
    return std::string(s.c_str(), s.Length());
}

TEST(Numbers, NextPowerOf2) {
    // Zero stays zero, exact powers map to themselves, and anything above 0x80000000 has no 32-bit
    // power of two, so the result wraps to 0.
    const unsigned cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {512, 512}, {513, 1024},
                                 {0x80000000u, 0x80000000u}, {0x80000001u, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(NextPowerOf2(c[0]), c[1]) << c[0];
}

TEST(Numbers, AngleDifference) {
    // Each row holds two angles and their difference in degrees, taken the short way round and
    // never negative: 350 and 10 are 20 apart, 720 points the same way as 0, and 190 and 10 are
    // 180 apart.
    const float cases[][3] = {{350, 10, 20}, {-90, 90, 180}, {0, 0, 0}, {720, 0, 0}, {-30, 30, 60}, {190, 10, 180}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(GetAngleDif_Deg(c[0], c[1]), c[2]) << c[0] << " vs " << c[1];
}

TEST(CStrings, CharInAndLowerCase) {
    EXPECT_EQ(kx2_charin(" \t\r\n", '\t'), '\t');
    EXPECT_EQ(kx2_charin(" \t\r\n", 'x'), 0);
    // Searching for the terminating zero finds nothing, so only the visible characters count.
    EXPECT_EQ(kx2_charin(" \t\r\n", '\0'), 0);
    char text[] = "GFX/Logo.PNG";
    // kx2_strlwr lowers the buffer in place and returns it.
    EXPECT_STREQ(kx2_strlwr(text), "gfx/logo.png");
}

TEST(Encodings, Base64RoundTripsAndRfcVectors) {
    const char* cases[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                              {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                              {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        // The prefix shows that ToBase64x appends to what the string already holds.
        TString encoded("prefix:");
        ToBase64x(encoded, reinterpret_cast<const unsigned char*>(c[0]), std::strlen(c[0]));
        EXPECT_EQ(Bytes(encoded), std::string("prefix:") + c[1]) << "appends";
        TString decoded;
        FromBase64x(decoded, TString(c[1]));
        EXPECT_EQ(Bytes(decoded), c[0]);
    }
    std::mt19937 rng(7);
    std::vector<unsigned char> data(1000);
    for (auto& b : data)
        b = static_cast<unsigned char>(rng());
    TString encoded;
    ToBase64x(encoded, data.data(), static_cast<unsigned>(data.size()));
    TString decoded;
    FromBase64x(decoded, encoded);
    ASSERT_EQ(decoded.Length(), data.size());
    EXPECT_EQ(std::memcmp(decoded.c_str(), data.data(), data.size()), 0);
}

TEST(Encodings, Base64DecodingStops) {
    const char* cases[][2] = {
        {"Zm9vYg", "foo"},       // incomplete group without '=' yields nothing
        {"Zm9v=Zm9v", "foo"},    // stops at the first '='
        {"Zm-v", ""},            // '-' is not in the alphabet
        {"Zg==Zm9v", "f"},
    };
    for (const auto& c : cases) {
        // The target starts as "old" to show that decoding replaces the content, even when nothing
        // valid is decoded.
        TString decoded("old");
        FromBase64x(decoded, TString(c[0]));
        EXPECT_EQ(Bytes(decoded), c[1]) << c[0];
    }
    TString url("a+b/c=");
    // Only '+' and '/' change; the '=' padding stays.
    MakeBase64URLCompatible(url);
    EXPECT_EQ(Bytes(url), "a-b_c=");
}

TEST(Encodings, Base255EscapesNulAndFF) {
    const unsigned char in[] = {0x00, 0x41, 0xFF};
    TString out;
    // Per the expected bytes, 0x00 is written as FF FD and 0xFF as FF FE, while other bytes stay;
    // encoding and decoding return the same value for the same data.
    EXPECT_EQ(ToBase255(out, in, 3), 3u * (0x41 + 0xFF));
    EXPECT_EQ(Bytes(out), std::string("\xFF\xFD\x41\xFF\xFE", 5));
    EXPECT_EQ(FromBase255(out), 3u * (0x41 + 0xFF));
    EXPECT_EQ(Bytes(out), std::string("\x00\x41\xFF", 3));

    TString trailing(std::string("A\xFF", 2).c_str(), 2);
    FromBase255(trailing);
    EXPECT_EQ(Bytes(trailing), std::string("A\xFF", 2)) << "a lone final 0xFF is kept, nothing read past the end";
}

TEST(Encodings, MakeXMLConform) {
    TString name("a\"b'c\td\x01");
    MakeXMLConform(name);
    // Both quote kinds, the tab and the control character each become a single space.
    EXPECT_EQ(Bytes(name), "a b c d ");
}

TEST(StringPairs, LookupIgnoresCaseAndMissingIsEmpty) {
    StringPairs pairs;
    pairs.AddPair("name", 4, "Zubrik", 6);
    pairs.AddPair("Name", 4, "second", 6);
    pairs.AddPair("x", 1, "", 0);
    // Two entries differ only in case, and the lookups return the first one added, at index 0.
    EXPECT_EQ(pairs.IndexOfNameI("NAME"), 0);
    EXPECT_EQ(Bytes(pairs.ValueByNameI("NAME")), "Zubrik");
    EXPECT_EQ(Bytes(pairs.ValueByNameI(TString("nAmE"))), "Zubrik");
    EXPECT_EQ(pairs.IndexOfNameI("nam"), -1);
    // An explicit length must equal the entry's whole name length, so 3 does not match "name".
    EXPECT_EQ(pairs.IndexOfNameI("name", 3), -1) << "the given length must match the entry's";
    // A miss returns a reference to the shared empty string, which is why addresses can be
    // compared.
    EXPECT_EQ(&pairs.ValueByNameI("missing"), &TString::EmptyString());
    EXPECT_EQ(&pairs.ValueByNameI(static_cast<const char*>(nullptr)), &TString::EmptyString());
    EXPECT_EQ(pairs.IndexOfNameI(nullptr), -1);
    EXPECT_EQ(Bytes(pairs.Entry(1)), "second");
    // An index past the end also returns the shared empty string.
    EXPECT_EQ(&pairs.Entry(9), &TString::EmptyString());
}

// A recycled list is empty and refills with exactly the new pairs, whatever
// lengths the kept entries had before.
TEST(StringPairs, RecycledListRefillsWithTheNewPairsOnly) {
    StringPairs pairs;
    pairs.AddPair("a-rather-long-name", 18, "a rather long value", 19);
    pairs.AddPair("b", 1, "2", 1);
    pairs.Recycle();
    // Recycle empties the list, so no earlier name can be found any more.
    EXPECT_EQ(pairs.Count(), 0u);
    EXPECT_EQ(pairs.IndexOfNameI("b"), -1);
    pairs.AddPair("x", 1, "", 0);
    pairs.AddPair("yy", 2, "longer than before", 18);
    pairs.AddPair("z", 1, "3", 1);
    ASSERT_EQ(pairs.Count(), 3u);
    EXPECT_EQ(Bytes(pairs[0]->name), "x");
    EXPECT_EQ(Bytes(pairs[0]->value), "");
    EXPECT_EQ(Bytes(pairs.ValueByNameI("YY")), "longer than before");
    EXPECT_EQ(Bytes(pairs.Entry(2)), "3");
    pairs.Clear();
    EXPECT_EQ(pairs.Count(), 0u);
    pairs.AddPair("w", 1, "4", 1);
    EXPECT_EQ(Bytes(pairs.ValueByNameI("w")), "4");
}

TEST(Vectors, HTMLColours) {
    float f[4];
    // SetFromHTML returns how many components it read: 4 with alpha, 3 without, and 0 for a name
    // it does not parse; float components are the hex values divided by 255.
    EXPECT_EQ(Vector4D<float>::SetFromHTML("#ff000080", f), 4);
    EXPECT_FLOAT_EQ(f[0], 1.0f);
    EXPECT_FLOAT_EQ(f[1], 0.0f);
    EXPECT_NEAR(f[3], 128 / 255.0f, 1e-6);
    unsigned char b[4];
    EXPECT_EQ(Vector4D<unsigned char>::SetFromHTML("#102030", b), 3);
    EXPECT_EQ(b[0], 0x10);
    EXPECT_EQ(b[2], 0x30);
    EXPECT_EQ(b[3], 255) << "missing alpha is opaque";
    EXPECT_EQ(Vector4D<unsigned char>::SetFromHTML("red", b), 0);
}

TEST(Vectors, ArithmeticAndMatrix) {
    Vector3D<float> a(1, 2, 3), b(4, 5, 6);
    EXPECT_EQ(a + b, Vector3D<float>(5, 7, 9));
    // (1,2,3) x (4,5,6) = (2*6-3*5, 3*4-1*6, 1*5-2*4) = (-3, 6, -3), and the dot product is 4 + 10
    // + 18 = 32.
    EXPECT_EQ(a.Cross(b), Vector3D<float>(-3, 6, -3));
    EXPECT_FLOAT_EQ(a.Dot(b), 32.0f);
    Matrix4x4<float> t = Matrix4x4<float>::Identity();
    // Element 12 holds the x translation here, so the point's x goes from 1 to 11 while y and z
    // stay.
    t.m[12] = 10;
    EXPECT_EQ(t.TransformPoint(a), Vector3D<float>(11, 2, 3));
    EXPECT_TRUE((t * Matrix4x4<float>::Identity()) == t);
    EXPECT_FALSE(t.IsIdentity());
}

struct Listener {
    int sum = 0;
    void Add(int v) { sum += v; }
    bool Veto(int a, int b, int c) { return a + b + c > 5; }
};

TEST(Closures, CallAndCloneBindTheSameObject) {
    Listener l;
    ClosureDispMethod_1<Listener, int> add(&l, &Listener::Add);
    // Clone returns a heap copy bound to the same Listener that the caller deletes; both calls add
    // to l.sum, giving 2 + 3 = 5.
    ClosureDispatcher_1<int>* copy = add.Clone();
    add(2);
    (*copy)(3);
    delete copy;
    EXPECT_EQ(l.sum, 5);
    ClosureDispMethod_3R<Listener, int, int, int, bool> veto(&l, &Listener::Veto);
    // Veto sums its arguments: 1 + 2 + 3 = 6 is over 5, while 1 + 1 + 1 = 3 is not.
    EXPECT_TRUE(veto(1, 2, 3));
    EXPECT_FALSE(veto(1, 1, 1));
}

TEST(QuickSort, SortsWithFinalInsertionPass) {
    std::mt19937 rng(3);
    for (unsigned n : {0u, 1u, 5u, 6u, 7u, 50u, 1000u}) {
        std::vector<int> values(n);
        for (auto& v : values)
            v = static_cast<int>(rng() % 100);
        std::vector<int*> items;
        for (auto& v : values)
            items.push_back(&v);
        auto less = [](const int* a, const int* b) { return *a < *b; };
        // QuickSort takes inclusive bounds, so it is called only for two or more items; for n = 0
        // the unsigned n - 1 would wrap.
        if (n > 1)
            QuickSort(items.data(), 0, n - 1, less);
        // The insertion pass runs over all n items after QuickSort, and the loop below checks that
        // the combined result is in order.
        InsertionSort(items.data(), n, less);
        for (unsigned i = 1; i < n; ++i)
            ASSERT_LE(*items[i - 1], *items[i]) << "n=" << n << " at " << i;
    }
}

}  // namespace
