#include "util/U_Identifier.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "util/U_KeyTable.h"

namespace {

TEST(U_Identifier, SameTextSamePointer) {
  U_Identifier a = U_getIdentifier("counter");
  U_Identifier b = U_getIdentifier(U_String("counter"));
  EXPECT_TRUE(a == b);
  EXPECT_EQ(a.c_str(), b.c_str());
  EXPECT_STREQ(a.c_str(), "counter");
  EXPECT_TRUE(a != U_getIdentifier("Counter"));
  U_Identifier unset;
  EXPECT_FALSE(unset.isSet());
  EXPECT_STREQ(unset.c_str(), "");
}

TEST(U_IdentifierTable, PrefixesAreDistinctAndFoundAgain) {
  U_IdentifierTable table;
  struct Step {
    char const* text;
  };
  Step const order[] = {{"a"}, {"ab"}, {"abc"}, {"b"}, {"ba"}, {"abd"}, {"a"}, {"ab"}, {"abc"}};
  std::vector<char const*> first;
  std::set<std::string> seen;
  for (Step const& s : order) {
    SCOPED_TRACE(s.text);
    U_Identifier id = table.getIdentifier(s.text);
    EXPECT_STREQ(id.c_str(), s.text);
    seen.insert(s.text);
    first.push_back(id.c_str());
  }
  EXPECT_EQ(first[0], first[6]);
  EXPECT_EQ(first[1], first[7]);
  EXPECT_EQ(first[2], first[8]);
  std::set<char const*> distinct(first.begin(), first.end());
  EXPECT_EQ(distinct.size(), seen.size());
}

TEST(U_IdentifierTable, EmptyTextIsTheHeadKeyAndAddsNothing) {
  U_IdentifierTable table;
  U_KeyBlock<char> const& block = table.getKeyTable().getStorage().block(0);
  char const* headKey = block.begin;
  char* const curBefore = block.cur;
  EXPECT_EQ(table.getIdentifier("").c_str(), headKey);
  EXPECT_EQ(table.getIdentifier().c_str(), headKey);
  EXPECT_EQ(table.getIdentifier(nullptr).c_str(), headKey);
  EXPECT_EQ(block.cur, curBefore);
  EXPECT_EQ(table.getKeyTable().getStorage().blockCount(), 1u);
}

TEST(U_IdentifierTable, PushedCharactersAndDiscard) {
  U_IdentifierTable table;
  U_Identifier value = table.getIdentifier("value");
  table.pushChar('v');
  table.pushString("al");
  table.pushString(nullptr);
  EXPECT_EQ(table.getIdentifier("ue"), value);
  table.pushString("junk");
  table.discard();
  table.pushString("val");
  table.pushChar('u');
  table.pushChar('e');
  EXPECT_EQ(table.getIdentifier(), value);
  // Trailing 0 characters do not make a different identifier: the text ends at the first NUL.
  table.pushString("value");
  table.pushChar('\0');
  EXPECT_EQ(table.getIdentifier(), value);
}

// Identifiers made from pushed characters and from whole texts are the same ones, whichever form comes first, also
// while the table grows (the look-up index is rebuilt several times over 1000 identifiers).
TEST(U_IdentifierTable, PushedAndWholeTextFormsAgree) {
  U_IdentifierTable table;
  std::vector<std::string> texts;
  std::vector<char const*> made;
  for (int i = 0; i < 1000; ++i) {
    texts.push_back("name_" + std::to_string(i * 37 % 1000));
    if (i % 2) {
      table.pushString(texts.back().c_str());
      made.push_back(table.getIdentifier().c_str());
    } else {
      made.push_back(table.getIdentifier(texts.back().c_str()).c_str());
    }
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(table.getIdentifier(texts[i].c_str()).c_str(), made[i]) << texts[i];
    table.pushString(texts[i].c_str());
    ASSERT_EQ(table.getIdentifier().c_str(), made[i]) << texts[i];
    ASSERT_EQ(table.getKeyTable().find(texts[i].data(), int(texts[i].size()))->key, made[i]);
  }
}

// A key that outgrows its block moves to a new block of 30 elements (n <= 29 pending) or n + 15 (n > 29); keys
// already committed keep their addresses. A fresh table's first block holds the head key (1 element).
TEST(U_IdentifierTable, CarryOverKeepsEarlierIdentifiers) {
  struct Case {
    std::string filler;   // committed first
    std::string pending;  // pushed one character at a time
    std::size_t newBlocks;
    std::size_t lastCapacity;
  };
  Case const cases[] = {
      // 1 + 24 used: the 5 pending characters fill the block, the terminator carries 5 to a block of 30.
      {std::string(23, 'f'), "abcde", 1, 30},
      // The 30th character carries 29 (-> 30), the terminator carries 30 (-> 45).
      {"", std::string(30, 'x'), 2, 45},
      // 1 + 28 used: carries 1 (-> 30), then 30 (-> 45), which holds all 41 elements.
      {std::string(27, 'g'), std::string(40, 'y'), 2, 45},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.pending);
    U_IdentifierTable table;
    U_KeyStorage<char> const& storage = table.getKeyTable().getStorage();
    U_Identifier filler = table.getIdentifier(c.filler.c_str());
    char const* fillerText = filler.c_str();

    std::size_t blocksBefore = storage.blockCount();
    for (char ch : c.pending) table.pushChar(ch);
    U_Identifier id = table.getIdentifier();
    EXPECT_STREQ(id.c_str(), c.pending.c_str());
    EXPECT_EQ(storage.blockCount(), blocksBefore + c.newBlocks);
    EXPECT_EQ(storage.currentBlock().capacity(), c.lastCapacity);
    EXPECT_EQ(storage.currentBlock().begin, id.c_str());

    EXPECT_EQ(filler.c_str(), fillerText);
    EXPECT_EQ(std::string(fillerText), c.filler);
    EXPECT_EQ(table.getIdentifier(c.filler.c_str()), filler);
    EXPECT_EQ(table.getIdentifier(c.pending.c_str()), id);
  }
}

TEST(U_IdentifierTable, LookupOfExistingIdentifierAllocatesNothing) {
  U_IdentifierTable table;
  U_KeyStorage<char> const& storage = table.getKeyTable().getStorage();
  U_Identifier known = table.getIdentifier("known_identifier");
  // Fill the current block with one-character identifiers until at most 2 elements are free.
  char next[2] = {'A', 0};
  while (storage.currentBlock().end - storage.currentBlock().cur > 2) {
    table.getIdentifier(next);
    ++next[0];
  }
  std::size_t blocks = storage.blockCount();
  char const* cur = storage.currentBlock().cur;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(table.getIdentifier("known_identifier"), known);
  EXPECT_EQ(storage.blockCount(), blocks);
  EXPECT_EQ(storage.currentBlock().cur, cur);
}

TEST(U_IdentifierTable, ManyIdentifiersStayUniqueAndTableTearsDownDeepTries) {
  U_IdentifierTable table;
  std::vector<std::string> texts;
  for (int i = 0; i < 2000; ++i) texts.push_back("id" + std::to_string(i * 7919 % 2000));
  // A chain of growing prefixes makes a deep trie.
  for (int i = 1; i < 600; ++i) texts.push_back(std::string(std::size_t(i), 'z'));
  std::vector<char const*> handles;
  for (std::string const& t : texts) handles.push_back(table.getIdentifier(t.c_str()).c_str());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(table.getIdentifier(texts[i].c_str()).c_str(), handles[i]) << texts[i];
    ASSERT_STREQ(handles[i], texts[i].c_str());
  }
  EXPECT_EQ(std::set<char const*>(handles.begin(), handles.end()).size(), texts.size());
}

// Random texts over all non-zero byte values (bytes above 0x7f are negative chars), checked against a map.
TEST(U_IdentifierTable, RandomTextsOverAllBytes) {
  U_IdentifierTable table;
  std::map<std::string, char const*> expected;
  unsigned int state = 12345;
  auto next = [&state]() {
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7fff;
  };
  for (int i = 0; i < 3000; ++i) {
    std::string text(next() % 12, ' ');
    for (char& c : text) c = static_cast<char>(1 + next() % 255);
    char const* handle = table.getIdentifier(text.c_str()).c_str();
    auto inserted = expected.emplace(text, handle);
    ASSERT_EQ(inserted.first->second, handle);
    ASSERT_EQ(std::string(handle), text);
  }
  std::set<char const*> distinct;
  for (auto const& e : expected) {
    distinct.insert(e.second);
    EXPECT_EQ(table.getKeyTable().find(e.first.data(), int(e.first.size()))->key, e.second);
  }
  EXPECT_EQ(distinct.size(), expected.size());
}

// The int form keys byte sequences (stored as byte + 1 by its users); its bits are read 32 per element.
TEST(U_KeyTable, IntKeys) {
  U_KeyTable<int> table;
  int const utf8[] = {0xEF + 1, 0xBB + 1, 0xBF + 1};
  int const utf16le[] = {0xFF + 1, 0xFE + 1};
  int const utf32le[] = {0xFF + 1, 0xFE + 1, 0 + 1, 0 + 1};
  U_KeyNode<int> const* a = table.getKey(utf8, 3);
  U_KeyNode<int> const* b = table.getKey(utf16le, 2);
  U_KeyNode<int> const* c = table.getKey(utf32le, 4);
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_EQ(a->length, 4);
  EXPECT_EQ(a->key[3], 0);
  EXPECT_EQ(table.find(utf16le, 2), b);
  EXPECT_EQ(table.find(utf32le, 3), nullptr);
  for (int e : utf32le) table.push(e);
  EXPECT_EQ(table.getHandle(), c);
  // Bit 36 is bit 4 of element 1 (0xBC); bit 96 lies beyond the key and reads as 0.
  EXPECT_TRUE(U_KeyTable<int>::testBit(utf8, 3, 36));
  EXPECT_FALSE(U_KeyTable<int>::testBit(utf8, 3, 33));
  EXPECT_FALSE(U_KeyTable<int>::testBit(utf8, 3, 96));
}

}  // namespace
