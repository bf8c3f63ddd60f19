// The settings classes the browser application and the cache unit add to
// the program-wide list, and the classes the views' start-up registers.
#include "SettingsTestTools.h"

#include "framework/vcl/ClassRegistry.h"
#include "views/settings/FileKindProperties.h"
#include "views/settings/MontraProperties.h"
#include "views/settings/RecentDirProperties.h"
#include "views/settings/RepositoryThumbnailProperties.h"
#include "views/settings/ThumbnailCachingProperties.h"

#include <gtest/gtest.h>

#include <functional>

// Works on the program-wide list, which other tests in the same process may already have filled,
// so each case notes the state it finds and restores it.
TEST(ViewsUnits, TheLaterSettingsJoinTheListOnceUnderTheGeneralCaption) {
  struct Case {
    const TClass* cls;
    std::function<TProperties*()> registration;
  };
  const Case cases[] = {
      {ClassOf<TFileKindProperties>(), [] { return RegisterFileKindProperties(); }},
      {ClassOf<TThumbnailCachingProperties>(), [] { return RegisterThumbnailCachingProperties(); }},
      {ClassOf<TRecentDirProperties>(), [] { return RegisterRecentDirProperties(); }},
      {ClassOf<TMontraProperties>(), [] { return RegisterMontraProperties(); }},
      {ClassOf<TRepositoryThumbnailProperties>(), [] { return RegisterRepositoryThumbnailProperties(); }},
  };
  TProgramProperties* list = GetProgramProperties();
  ASSERT_NE(list, nullptr);
  for (const Case& c : cases) {
    // The class must be found by its name before its settings are registered, so this check comes
    // ahead of the registration call.
    EXPECT_EQ(GetClass(c.cls->ClassName()), c.cls) << c.cls->ClassName();
    // Has to be read before the registration, which adds the entry and would make the answer true
    // in every case.
    const bool wasThere = list->FindItemByClass(c.cls) != nullptr;
    TProperties* settings = c.registration();
    ASSERT_NE(settings, nullptr) << c.cls->ClassName();
    EXPECT_EQ(settings->ClassType(), c.cls);
    EXPECT_EQ(c.registration(), settings) << "a second call keeps the instance";
    TPropertiesListItem* item = list->FindItemByClass(c.cls);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Properties, settings);
    EXPECT_EQ(item->Caption, "Grundeinstellungen");
    EXPECT_TRUE(item->OwnsProperties);
    // Removes only an entry this test added. An entry that was there before stays, since other
    // code may hold its settings.
    if (!wasThere) list->RemoveByClass(c.cls);
  }
}
