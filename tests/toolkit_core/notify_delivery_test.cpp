// A paint manager's receivers, as both backends deliver to them: in the order they were added,
// each once, and a receiver that an earlier one removes (a window closing on a click) is left
// out of that very notification. No window is needed: the delivery is the shared part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/paint_manager_ui.h"

namespace {

struct Receiver : INotifyUI
{
    std::string name;
    std::vector<std::string>* log = nullptr;
    CPaintManagerUI* manager = nullptr;
    INotifyUI* removes = nullptr; // removed when this one is notified

    void Notify(TNotifyUI&) override
    {
        log->push_back(name);
        if (removes != nullptr)
            manager->RemoveNotifier(removes);
    }
};

class NotifyDelivery : public ::testing::Test
{
protected:
    void Add(Receiver& r, const char* name)
    {
        r.name = name;
        r.log = &log_;
        r.manager = &manager_;
        ASSERT_TRUE(manager_.AddNotifier(&r));
    }

    void Send()
    {
        log_.clear();
        manager_.SendNotify(nullptr, DUI_MSGTYPE_CLICK);
    }

    CPaintManagerUI manager_;
    std::vector<std::string> log_;
};

TEST_F(NotifyDelivery, ReachesEveryReceiverOnceInTheOrderAdded)
{
    Receiver a;
    Receiver b;
    Add(a, "a");
    Add(b, "b");
    EXPECT_FALSE(manager_.AddNotifier(&a)) << "a receiver is added once";
    EXPECT_FALSE(manager_.AddNotifier(nullptr));
    Send();
    EXPECT_EQ(log_, (std::vector<std::string> {"a", "b"}));
}

TEST_F(NotifyDelivery, AReceiverRemovedByAnEarlierOneIsLeftOutAtOnce)
{
    Receiver a;
    Receiver b;
    Receiver c;
    Add(a, "a");
    Add(b, "b");
    Add(c, "c");
    a.removes = &b;
    Send();
    EXPECT_EQ(log_, (std::vector<std::string> {"a", "c"}));
    Send();
    EXPECT_EQ(log_, (std::vector<std::string> {"a", "c"})) << "and stays out";
}

TEST_F(NotifyDelivery, AReceiverThatRemovesItselfLetsTheOthersHaveTheNotification)
{
    Receiver a;
    Receiver b;
    Add(a, "a");
    Add(b, "b");
    a.removes = &a;
    Send();
    EXPECT_EQ(log_, (std::vector<std::string> {"a", "b"}));
    Send();
    EXPECT_EQ(log_, (std::vector<std::string> {"b"}));
    EXPECT_FALSE(manager_.RemoveNotifier(&a)) << "removed already";
}

} // namespace
