#include "core/di/provider_tree.h"

#include "presentation/providers/change_notifier.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <QPointer>

namespace kestrevan {
namespace {

class Source final : public ChangeNotifier {
    Q_OBJECT
public:
    int value = 0;
    void set(int v)
    {
        value = v;
        notifyListeners();
    }
};

class Middle final : public ChangeNotifier {
    Q_OBJECT
public:
    QList<int> seen;
    void ping() { notifyListeners(); }
};

class Lower final : public ChangeNotifier {
    Q_OBJECT
public:
    QList<int> seen;
};

struct Log {
    QStringList order;
};

// Source (existing) → Middle (proxy on Source) → Lower (proxy on Source and Middle).
QList<ProviderTree::Entry> chain(Source &source, Log &log, bool lowerFirst = false)
{
    const QByteArray sourceKey = ProviderTree::keyOf<Source>();
    const QByteArray middleKey = ProviderTree::keyOf<Middle>();
    QList<ProviderTree::Entry> entries{ProviderTree::existing<Source>(&source)};
    auto middle = ProviderTree::proxy<Middle>(
        {sourceKey}, [&log](ProviderTree &) { log.order << "create Middle"; return std::make_unique<Middle>(); },
        [&log](ProviderTree &tree, Middle &m) {
            log.order << "update Middle";
            m.seen << tree.read<Source>().value;
        });
    auto lower = ProviderTree::proxy<Lower>(
        {sourceKey, middleKey},
        [&log](ProviderTree &tree) {
            tree.read<Middle>(); // a factory may read what is above it
            log.order << "create Lower";
            return std::make_unique<Lower>();
        },
        [&log](ProviderTree &tree, Lower &l) {
            log.order << "update Lower";
            l.seen << tree.read<Source>().value;
        });
    if (lowerFirst)
        entries << lower << middle;
    else
        entries << middle << lower;
    return entries;
}

TEST(ProviderTree, CreatesOnFirstReadAndUpdatesRightAfter)
{
    Source source;
    Log log;
    ProviderTree tree(chain(source, log));
    EXPECT_FALSE(tree.isCreated(ProviderTree::keyOf<Middle>()));
    EXPECT_TRUE(log.order.isEmpty());

    Lower &lower = tree.read<Lower>();
    // Reading Lower creates Middle first (its factory reads it), each updated right after creation.
    EXPECT_EQ(log.order, QStringList({"create Middle", "update Middle", "create Lower", "update Lower"}));
    EXPECT_EQ(lower.seen, QList<int>{0});
    EXPECT_EQ(&tree.read<Lower>(), &lower) << "the tree never replaces a proxy's object";
    EXPECT_EQ(log.order.size(), 4) << "a read without a change runs no update";
}

TEST(ProviderTree, ChangeRerunsDependentsInListOrderOnTheNextTurn)
{
    Source source;
    Log log;
    ProviderTree tree(chain(source, log));
    Lower &lower = tree.read<Lower>();
    Middle &middle = tree.read<Middle>();
    log.order.clear();

    source.set(7);
    EXPECT_TRUE(log.order.isEmpty()) << "updates wait for the next read or turn";
    test::drainEvents();
    EXPECT_EQ(log.order, QStringList({"update Middle", "update Lower"}));
    EXPECT_EQ(middle.seen, QList<int>({0, 7}));
    EXPECT_EQ(lower.seen, QList<int>({0, 7}));

    // A notification of Middle alone re-runs only Lower's update, once.
    log.order.clear();
    middle.ping();
    middle.ping();
    test::drainEvents();
    EXPECT_EQ(log.order, QStringList({"update Lower"}));

    // A read before the turn brings the proxy up to date at once, and the turn does not repeat it.
    log.order.clear();
    source.set(8);
    EXPECT_EQ(tree.read<Middle>().seen.last(), 8);
    test::drainEvents();
    EXPECT_EQ(log.order, QStringList({"update Middle", "update Lower"}));
}

TEST(ProviderTree, EntriesReadOnlyWhatIsAboveThem)
{
    Source source;
    Log log;
    EXPECT_THROW(ProviderTree(chain(source, log, /*lowerFirst=*/true)), std::invalid_argument)
        << "a dependency listed below its dependent";

    QList<ProviderTree::Entry> twice{ProviderTree::existing<Source>(&source),
                                     ProviderTree::existing<Source>(&source)};
    EXPECT_THROW(ProviderTree{twice}, std::invalid_argument);

    // A factory that reads below itself (no declared dependency) is refused at the read.
    QList<ProviderTree::Entry> entries{
        ProviderTree::created<Middle>([](ProviderTree &tree) {
            tree.read<Lower>();
            return std::make_unique<Middle>();
        }),
        ProviderTree::created<Lower>([](ProviderTree &) { return std::make_unique<Lower>(); })};
    ProviderTree tree(entries);
    EXPECT_THROW(tree.read<Middle>(), std::logic_error);
    EXPECT_THROW(tree.readObject("kestrevan::Nobody"), std::out_of_range);
}

TEST(ProviderTree, DisposesWhatItCreatedAndNothingElse)
{
    Source source;
    QPointer<Middle> middle;
    {
        ProviderTree tree({ProviderTree::existing<Source>(&source),
                           ProviderTree::created<Middle>([](ProviderTree &) { return std::make_unique<Middle>(); }),
                           ProviderTree::existing("kestrevan::AbsentService", nullptr)});
        middle = &tree.read<Middle>();
        EXPECT_EQ(tree.readObject("kestrevan::AbsentService"), nullptr);
        EXPECT_THROW(tree.read<Lower>(), std::out_of_range);
    }
    EXPECT_TRUE(middle.isNull());
    source.set(1); // still alive, and nobody listens any more
}

} // namespace
} // namespace kestrevan

#include "provider_tree_test.moc"
