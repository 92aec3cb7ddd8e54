#pragma once

// Header-only: its pages make widgets, and the kit itself links no widgets. Include it from
// tests that run on a QApplication.

#include "platform/embedded_web_view.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace kestrevan::test {

class FakeWebView;

// A page whose view is a plain widget; the test plays the engine: it reports progress, stops,
// errors and navigations, and answers script evaluations.
class FakeWebPage final : public platform::WebPage {
public:
    FakeWebPage(FakeWebView &owner, QWidget *parent, platform::WebPageCallbacks callbacks);
    ~FakeWebPage() override;

    QWidget *widget() const override { return m_widget; }
    void load(const QUrl &url) override { m_loads.append(url); }
    void evaluate(const QString &script, QObject *context, ScriptDone done) override
    {
        m_scripts.append(script);
        m_pending.push_back({QPointer<QObject>(context), std::move(done)});
    }

    QList<QUrl> loads() const { return m_loads; }
    QStringList scripts() const { return m_scripts; }
    int pendingEvaluations() const { return int(m_pending.size()); }

    // Answers every evaluation waiting so far (none: it failed).
    void answerScripts(const std::optional<QVariant> &result)
    {
        auto pending = std::exchange(m_pending, {});
        for (auto &[context, done] : pending)
            if (context && done)
                done(result);
    }
    void reportProgress(int progress) { call(m_callbacks.progressChanged, progress); }
    void reportLoadStopped() { call(m_callbacks.loadStopped); }
    void reportLoadError(const QUrl &url, std::optional<bool> mainFrame, const QString &description,
                         const QString &typeName)
    {
        call(m_callbacks.loadError, platform::WebRequest{url, mainFrame}, platform::WebLoadError{description, typeName});
    }
    void reportHttpError(const QUrl &url, std::optional<bool> mainFrame, std::optional<int> status)
    {
        call(m_callbacks.httpError, platform::WebRequest{url, mainFrame}, status);
    }
    platform::NavigationDecision navigate(std::optional<QUrl> url, bool mainFrame = true, bool userInitiated = true)
    {
        if (!m_callbacks.navigation)
            return platform::NavigationDecision::Cancel;
        return m_callbacks.navigation(platform::WebNavigation{std::move(url), mainFrame, userInitiated});
    }

private:
    template <class Fn, class... Args> void call(const Fn &fn, Args &&...args)
    {
        if (fn)
            fn(std::forward<Args>(args)...);
    }

    FakeWebView &m_owner;
    QPointer<QWidget> m_widget;
    platform::WebPageCallbacks m_callbacks;
    QList<QUrl> m_loads;
    QStringList m_scripts;
    std::vector<std::pair<QPointer<QObject>, ScriptDone>> m_pending;
};

// The web view service; it must outlive its pages.
class FakeWebView final : public platform::EmbeddedWebView {
public:
    explicit FakeWebView(bool available = true) : m_available(available) {}

    bool isAvailable() const override { return m_available; }
    std::unique_ptr<platform::WebPage> createPage(QWidget *parent, platform::WebPageCallbacks callbacks) override
    {
        ++m_created;
        return std::make_unique<FakeWebPage>(*this, parent, std::move(callbacks));
    }

    int pagesCreated() const { return m_created; }
    int livePages() const { return int(m_live.size()); }
    // The newest page still alive; none when there is none.
    FakeWebPage *page() const { return m_live.empty() ? nullptr : m_live.back(); }

private:
    friend class FakeWebPage;
    bool m_available;
    int m_created = 0;
    std::vector<FakeWebPage *> m_live;
};

inline FakeWebPage::FakeWebPage(FakeWebView &owner, QWidget *parent, platform::WebPageCallbacks callbacks)
    : m_owner(owner), m_widget(new QWidget(parent)), m_callbacks(std::move(callbacks))
{
    m_widget->setObjectName(QStringLiteral("fake-web-view"));
    m_owner.m_live.push_back(this);
}

inline FakeWebPage::~FakeWebPage()
{
    auto &live = m_owner.m_live;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    delete m_widget.data();
}

} // namespace kestrevan::test
