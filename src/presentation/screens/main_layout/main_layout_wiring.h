#pragma once

#include <functional>

class QWidget;

namespace kestrevan {

class CoachLifecycleNotifier;
class MyApp;
struct MainLayoutServices;

// What the app bar in the main layout reaches of the coach and the sign-in, as start-up hands it.
struct MainLayoutCoach {
    const CoachLifecycleNotifier *lifecycle = nullptr;
    std::function<bool()> canRetry{};
    std::function<void()> retry{};
    std::function<void()> logoutManually{};
};

// The main layout's services from the root view: its router, history and provider tree.
MainLayoutServices mainLayoutServices(MyApp &root, const MainLayoutCoach &coach = {});

// The root view's main-layout factory (`MyApp::Options::mainLayout`).
std::function<QWidget *(QWidget *child, MyApp &root)> mainLayoutFactory(MainLayoutCoach coach = {});

} // namespace kestrevan
