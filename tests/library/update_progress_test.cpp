#include "library/update_progress.h"

#include <gtest/gtest.h>

namespace pagewick {
namespace {

TEST(UpdateProgressTest, FractionsFollowTheEventsOfEachNovelAndTheirMean) {
  UpdateProgressModel progress;
  progress.Planned(std::vector<SitePlan>{{"a", {}, {"甲", "乙"}}, {"b", {}, {"丙", "丁"}}});
  EXPECT_EQ(progress.novels(), 4u);
  EXPECT_EQ(progress.Overall(), 0.0);
  progress.Started("甲");
  progress.ListRead("甲", 4);
  EXPECT_EQ(progress.Fraction("甲"), 0.0);
  progress.Chapters("甲", 1, 4);
  EXPECT_EQ(progress.Fraction("甲"), 0.25);
  progress.Started("丙");
  progress.ListRead("丙", 0);  // nothing to fetch: as good as done, but not over
  EXPECT_EQ(progress.Fraction("丙"), 1.0);
  EXPECT_EQ(progress.finished(), 0u);
  EXPECT_EQ(progress.Overall(), (0.25 + 1.0) / 4);
  EXPECT_EQ(progress.chaptersDone(), 1u);
  EXPECT_EQ(progress.chaptersToFetch(), 4u);
  progress.Finished("丙");
  progress.Finished("丙");  // told once per novel, counted once
  // A novel that failed before its list is over all the same.
  progress.Finished("丁");
  EXPECT_EQ(progress.finished(), 2u);
  EXPECT_EQ(progress.Fraction("丁"), 1.0);
  EXPECT_EQ(progress.Fraction("乙"), 0.0);
  EXPECT_EQ(progress.ChaptersDone("甲"), 1u);
  EXPECT_EQ(progress.ChaptersToFetch("乙"), 0u);
  EXPECT_EQ(progress.Overall(), (0.25 + 1.0 + 1.0) / 4);
}

}  // namespace
}  // namespace pagewick
