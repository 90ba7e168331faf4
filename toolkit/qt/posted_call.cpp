#include "toolkit/qt/posted_call.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <utility>

namespace toolkit {
namespace {

    const QEvent::Type kPostedCall = static_cast<QEvent::Type>(QEvent::User + 0x2A2);

    // Read-modify-writes keep every poster's release in the sequence that an acquire reads.
    std::atomic<unsigned long> g_posted {0};

    class PostedCall : public QEvent
    {
    public:
        explicit PostedCall(std::function<void()> fn)
            : QEvent(kPostedCall)
            , fn_(std::move(fn))
        {
        }
        // Also reached unrun, when Qt drops the events of a receiver that is gone.
        ~PostedCall() override { AcquirePosted(); }

        void Run()
        {
            if (fn_)
                fn_();
        }

    private:
        std::function<void()> fn_;
    };

} // namespace

void ReleasePosted()
{
    g_posted.fetch_add(1, std::memory_order_release);
}

void AcquirePosted()
{
    g_posted.load(std::memory_order_acquire);
}

void PostCall(QObject* receiver, std::function<void()> fn)
{
    if (receiver == nullptr)
        return;
    auto* call = new PostedCall(std::move(fn));
    ReleasePosted();
    QCoreApplication::postEvent(receiver, call);
}

bool RunPostedCall(QEvent* e)
{
    if (e->type() != kPostedCall)
        return false;
    AcquirePosted();
    static_cast<PostedCall*>(e)->Run();
    return true;
}

} // namespace toolkit
