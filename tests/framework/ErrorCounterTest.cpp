/*
 * Collects errors in one list per kind and reports each new one through events. AddError keeps the
 * entry and fires the event of its kind before OnError, both with the entry's index in that list.
 * The counter owns its entries and the Data objects hung on them, and frees both in Clear.
 */
#include "framework/ErrorCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int countedPayloadsFreed = 0;

class TCountedPayload : public TObject {
  BV_CLASS(TCountedPayload, TObject)
public:
  ~TCountedPayload() override { ++countedPayloadsFreed; }
};

TEST(ErrorCounter, CountsPerKindAndClearEmptiesEverything) {
  TErrorCounter counter;
  counter.AddError("w1", 1, etWarning);
  counter.AddError("w2", 2, etWarning);
  counter.AddError("h1", 3, etHint);

  EXPECT_EQ(counter.GetCount(etWarning), 2);
  EXPECT_EQ(counter.GetCount(etHint), 1);
  EXPECT_EQ(counter.GetCount(etCriticalError), 0);
  EXPECT_EQ(counter.GetCount(etNone), 0);
  // 4 lies outside the known kinds and counts as zero like etNone, without raising.
  EXPECT_EQ(counter.GetCount(static_cast<TErrorType>(4)), 0);
  // HasErrors covers the three kinds together: here it is true though no critical error was added.
  EXPECT_TRUE(counter.HasErrors());
  EXPECT_TRUE(counter.HasWarnings());
  EXPECT_TRUE(counter.HasHints());
  EXPECT_FALSE(counter.HasCriticalErrors());

  countedPayloadsFreed = 0;
  // Items(1) is w2, whose payload has to go along with it.
  counter.Warnings().Items(1)->Data = NewObject<TCountedPayload>();
  counter.Clear();
  EXPECT_EQ(countedPayloadsFreed, 1);
  EXPECT_FALSE(counter.HasErrors());
  for (TErrorType kind : {etNone, etCriticalError, etWarning, etHint}) EXPECT_EQ(counter.GetCount(kind), 0);
  EXPECT_EQ(counter.Warnings().GetCount(), 0);
}

TEST(ErrorCounter, KindEventComesBeforeOnErrorWithTheIndexInItsList) {
  TErrorCounter counter;
  std::vector<std::string> heard;
  // The inner lambda copies name, since listen's parameter is gone when the event fires, and
  // refers to heard and counter, which outlive the calls.
  auto listen = [&](const char* name) {
    return [&heard, &counter, name](TObject* sender, std::int32_t errorNr, TErrorType errorType) {
      EXPECT_EQ(sender, static_cast<TObject*>(&counter));
      heard.push_back(std::string(name) + " " + std::to_string(errorNr) + " " + std::to_string(errorType));
    };
  };
  counter.OnCriticalError = listen("critical");
  counter.OnWarning = listen("warning");
  counter.OnHint = listen("hint");
  counter.OnError = listen("error");

  counter.AddError("a", 0, etCriticalError);
  counter.AddError("b", 0, etWarning);
  counter.AddError("c", 0, etCriticalError);
  counter.AddError("d", 0, etHint);

  // The number counts within one kind: the second critical error gets 1 although it is the third
  // entry overall. The 0 passed to AddError is the error code, not this index.
  std::vector<std::string> expected = {"critical 0 1", "error 0 1", "warning 0 2", "error 0 2",
                                       "critical 1 1", "error 1 1", "hint 0 3",    "error 0 3"};
  EXPECT_EQ(heard, expected);
}

TEST(ErrorCounter, UnknownKindKeepsNothing) {
  TErrorCounter counter;
  int events = 0;
  counter.OnError = [&](TObject*, std::int32_t, TErrorType) { ++events; };
  // An unknown kind gives null, so the result must be checked before Data is set on it.
  EXPECT_EQ(counter.AddError("x", 1, static_cast<TErrorType>(4)), nullptr);
  EXPECT_EQ(counter.AddError("x", 1, etNone), nullptr);
  EXPECT_FALSE(counter.HasErrors());
  EXPECT_EQ(events, 0);
}

TEST(ErrorCounter, GetErrorCopiesTheEntryAndRefusesBadIndexesAndKinds) {
  TErrorCounter counter;
  TError* entry = counter.AddError("Datei fehlt", 42, etWarning);
  ASSERT_NE(entry, nullptr);
  entry->Data = NewObject<TCountedPayload>();

  std::string text;
  std::int32_t code = 0;
  TObject* data = nullptr;
  ASSERT_TRUE(counter.GetError(0, etWarning, text, code, data));
  EXPECT_EQ(text, "Datei fehlt");
  EXPECT_EQ(code, 42);
  EXPECT_EQ(data, entry->Data);

  struct Case {
    std::int32_t index;
    TErrorType kind;
  };
  for (Case c : {Case{1, etWarning}, Case{-1, etWarning}, Case{0, etHint}, Case{0, etNone},
                 Case{0, static_cast<TErrorType>(200)}}) {
    // Filled anew each round, because a failed call must empty the text and not just leave it.
    text = "stale";
    EXPECT_FALSE(counter.GetError(c.index, c.kind, text, code, data)) << c.index << " " << int(c.kind);
    EXPECT_EQ(text, "");
  }
}

TEST(ErrorCounter, TheComponentIsNotFreedThroughItsInterface) {
  TErrorCounter* counter = NewObject<TErrorCounter>();
  {
    // The test keeps ownership of the plain pointer: the counter outlives both interface pointers
    // with its hint intact and has to be freed by hand.
    IPtr<IErrorCounter> held(counter);
    held->AddError("h", 1, etHint);
    IPtr<IGetTErrorCounter> getter = Query<IGetTErrorCounter>(held);
    ASSERT_TRUE(getter);
    EXPECT_EQ(getter->GetTErrorCounter(), counter);
  }
  EXPECT_EQ(counter->HintCount(), 1);
  counter->Free();
}

}  // namespace
