/*
 * Builds the content view on construction, so setGameView can reach it before loadView makes that
 * same object the controller's view.
 */
#include "app/ViewController.h"

#include "os/host/ViewLayerHost.h"
#include "os/ui/Screen.h"

namespace app {

ViewController::ViewController(std::shared_ptr<ui::View> eaglView)
    : m_eaglView(std::move(eaglView))
    , m_content(std::make_shared<host::GameContentView>(ui::Screen::mainScreen().bounds()))
{
    // A null view is accepted and simply not added.
    if (m_eaglView)
        m_content->addSubview(m_eaglView);
}

void ViewController::setGameView(const std::shared_ptr<ui::View>& gameView)
{
    m_content->setGameView(gameView);
}

void ViewController::loadView()
{
    setView(m_content);
}

} // namespace app
