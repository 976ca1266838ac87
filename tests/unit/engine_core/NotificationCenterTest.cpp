/*
 * Checks how the notification center delivers posts, filters by object, and handles observers that
 * change during a post or belong to scripts. The fixture makes three retained strings that serve
 * as observers, filters and posted objects, and note() builds callbacks that log who was called
 * and with what. The center is a shared instance that outlives each test, so TearDown has to take
 * out what the test registered.
 */
#include <string>
#include <vector>

#include "EngineTest.h"
#include "engine/base/String.h"
#include "engine/notification/NotificationCenter.h"

using namespace engine;

namespace {

class NotificationCenterTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        one = make("one");
        two = make("two");
        three = make("three");
    }
    void TearDown() override {
        // Observers go before the releases because the center holds no reference to its targets,
        // and its callbacks point into this fixture. One left behind could be called by a later
        // test after both are gone.
        for (Ref* target : {one, two, three}) center->removeAllObservers(target);
        for (Ref* target : {one, two, three}) target->release();
        EngineTest::TearDown();
    }
    // Logs the text of a posted String, as in "two three", and a dash when the object is null or
    // of another type.
    NotificationCenter::Callback note(const std::string& who) {
        return [this, who](Ref* object) {
            auto* text = dynamic_cast<String*>(object);
            calls.push_back(who + (text ? " " + text->bytes() : std::string(" -")));
        };
    }
    static Ref* make(const char* text) {
        String* s = String::create(text);
        // Keeps the string beyond the autorelease pool. TearDown gives this reference back.
        s->retain();
        return s;
    }

    NotificationCenter* center = NotificationCenter::getInstance();
    Ref* one = nullptr;
    Ref* two = nullptr;
    Ref* three = nullptr;
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

TEST_F(NotificationCenterTest, APostReachesTheObserversOfItsNameInOrder) {
    center->addObserver(two, note("two"), "event_come_to_foreground", nullptr);
    center->addObserver(one, note("one"), "event_come_to_foreground", nullptr);
    center->addObserver(three, note("three"), "other", nullptr);
    // A target can observe a name once: this second registration is ignored and "one again" is
    // never logged.
    center->addObserver(one, note("one again"), "event_come_to_foreground", nullptr);
    center->postNotification("event_come_to_foreground");
    center->postNotification("event_come_to_foreground", three);
    EXPECT_EQ(calls, (Calls{"two -", "one -", "two three", "one three"}));
}

TEST_F(NotificationCenterTest, AnObjectFilterLetsOnlyThatObjectThrough) {
    center->addObserver(one, note("filtered"), "n", two);
    center->addObserver(three, note("open"), "n", nullptr);
    center->postNotification("n", one);
    center->postNotification("n", two);
    // A post without an object does not match a filter, so only the open observer hears it.
    center->postNotification("n");
    EXPECT_EQ(calls, (Calls{"open one", "filtered two", "open two", "open -"}));
}

TEST_F(NotificationCenterTest, RemovedObserversAreSilentEvenDuringAPost) {
    center->addObserver(
        one,
        [&](Ref*) {
            calls.push_back("one");
            // Observer two is next in line for the running post and must already be skipped, while
            // the newcomer waits for the next post. The second post repeats both calls without
            // effect.
            center->removeObserver(two, "n");
            center->addObserver(three, note("newcomer"), "n", nullptr);
        },
        "n", nullptr);
    center->addObserver(two, note("two"), "n", nullptr);
    center->addObserver(two, note("two elsewhere"), "m", nullptr);
    center->postNotification("n");
    EXPECT_EQ(calls, (Calls{"one"}));
    calls.clear();
    center->postNotification("n");
    EXPECT_EQ(calls, (Calls{"one", "newcomer -"}));
    // Only the registration under "m" is left to count, since the one under "n" went during the
    // first post.
    EXPECT_EQ(center->removeAllObservers(two), 1);
    EXPECT_EQ(center->removeAllObservers(two), 0);
}

// Guards against observers that keep themselves alive: a sprite registers for
// "event_come_to_foreground" and only unregisters when it is destroyed.
TEST_F(NotificationCenterTest, RegisteringDoesNotRetainTheObserver) {
    unsigned int targetBefore = one->getReferenceCount();
    unsigned int filterBefore = two->getReferenceCount();
    center->addObserver(one, note("one"), "event_come_to_foreground", two);
    center->registerScriptObserver(one, 5, "other");
    EXPECT_EQ(one->getReferenceCount(), targetBefore);
    EXPECT_EQ(two->getReferenceCount(), filterBefore);
}

TEST_F(NotificationCenterTest, ScriptObserversAreFoundByName) {
    EXPECT_EQ(center->getObserverHandlerByName("s"), 0);
    // A native observer has no handler number, so a lookup by this name alone would still give 0.
    center->addObserver(one, note("native"), "s", nullptr);
    center->registerScriptObserver(two, 41, "s");
    EXPECT_EQ(center->getObserverHandlerByName("s"), 41);
    center->unregisterScriptObserver(two, "s");
    EXPECT_EQ(center->getObserverHandlerByName("s"), 0);
    center->postNotification("s");
    EXPECT_EQ(calls, (Calls{"native -"}));
}

}  // namespace
