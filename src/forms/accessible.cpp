/*
 * Answers the toolkit's requests for accessibility interfaces of widgets that the forms have
 * marked. The two public functions only set dynamic properties on a widget; the factory, installed
 * by the first such call, reads them when an interface is asked for. For an unmarked object it
 * returns null, which leaves the toolkit to its other factories and its own default.
 */
#include "forms/accessible.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QVariant>
#include <QWidget>

namespace forms::detail {

namespace {

constexpr const char* kRole = "tarvelAccessibleRole";
constexpr const char* kNamedDropDown = "tarvelNamedDropDown";

// A drop-down list as the toolkit presents it elsewhere: its name is its
// own, its value the choice shown, its one child the list it opens.
class NamedDropDown final : public QAccessibleWidget {
 public:
  explicit NamedDropDown(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

  QString text(QAccessible::Text t) const override {
    // The choice is reported only as the value; the name comes from the base class, which reads
    // the accessible name.
    if (t == QAccessible::Value) return Box()->currentText();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = Box()->view()->isVisible();
    return s;
  }
  int childCount() const override { return 1; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 ? QAccessible::queryAccessibleInterface(Box()->view()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && child->object() == Box()->view() ? 0 : -1;
  }
  QStringList actionNames() const override { return {showMenuAction(), pressAction(), setFocusAction()}; }
  void doAction(const QString& action) override {
    if (action == showMenuAction() || action == pressAction())
      Box()->showPopup();
    else
      QAccessibleWidget::doAction(action);
  }

 private:
  QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* Factory(const QString& /*className*/, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  // The cast relies on NameDropDown, which takes a QComboBox, being the one to set this property.
  // Tested before the role, so a box with both marks becomes a NamedDropDown.
  if (widget->property(kNamedDropDown).toBool()) return new NamedDropDown(static_cast<QComboBox*>(widget));
  const QVariant role = widget->property(kRole);
  if (role.isValid()) return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
  return nullptr;
}

void InstallFactory() {
  // The initialiser of a local static runs once, however many widgets are marked.
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)installed;
}

}  // namespace

void SetAccessibleRole(QWidget* widget, QAccessible::Role role) {
  InstallFactory();
  widget->setProperty(kRole, int(role));
}

void NameDropDown(QComboBox* box) {
  InstallFactory();
  box->setProperty(kNamedDropDown, true);
}

}  // namespace forms::detail
