#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "forms/controls.h"
#include "forms/description.h"

namespace forms {

class DriveList;
class FileList;
class FolderList;

// A window built from its description. Its controls are looked up by name
// (and index, for control arrays); a name the description does not give, or
// gives to a control of another kind, throws std::logic_error (a fault of
// the program, not of its input).
class Form {
 public:
  explicit Form(const FormDesc& desc);
  ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& Name() const { return name_; }

  // Runs when the form is loaded, before it is first shown.
  std::function<void()> Load;
  // Runs after the form has gone away by any means (Unload or the window
  // system's close), once.
  std::function<void()> Unloaded;
  // A file was dropped on the window from a file manager: its path (the
  // first local file of the drop). Runs as an event, after the drop is over.
  std::function<void(const std::string& path)> Dropped;
  // Closing this form through the window system ends the program at once.
  bool endsProgramOnClose = false;

  // Loads the form if need be (running Load as an event, whose error is
  // reported), then shows it; returns at once.
  void Show();
  // Hides the form and destroys its window; the Form object stays, unloaded.
  void Unload();
  bool Loaded() const { return loaded_ && window_; }

  bool Enabled() const;
  void SetEnabled(bool enabled);
  std::string Caption() const;

  CommandButton& Button(const std::string& name);
  TextBox& Text(const std::string& name);
  Label& LabelNamed(const std::string& name, int index = -1);
  PictureBox& Picture(const std::string& name);
  ImageBox& Image(const std::string& name);
  DriveList& Drives(const std::string& name);
  FolderList& Folders(const std::string& name);
  FileList& Files(const std::string& name);
  MenuItem& Menu(const std::string& name);

  // Every control, in the order the description gives them.
  const std::vector<Control*>& Controls() const { return order_; }

 private:
  friend QWidget* detail::WindowOf(const Form& form);
  friend QWidget* detail::ClientOf(const Form& form);
  // The top-level window and the client area below its menu bar.
  QWidget* Window() const;
  QWidget* Client() const;

  class Window_;
  Control& Find(const std::string& name, int index) const;
  void Build(const FormDesc& desc);
  void BuildWindow(const FormDesc& desc);
  void BuildControls(const FormDesc& desc);
  void NameByLabelsAbove(const FormDesc& desc);
  void IntroduceFolderList();
  void SetTabOrder();
  void BuildMenu(const FormDesc& desc);
  void PlaceWindow(const FormDesc& desc);
  void PlaceInsideScreen();
  void Closed();

  std::string name_;
  Window_* window_ = nullptr;
  QWidget* client_ = nullptr;
  std::map<std::pair<std::string, int>, std::unique_ptr<Control>> controls_;
  std::vector<Control*> order_;
  std::map<std::string, std::unique_ptr<MenuItem>> menu_;
  bool loaded_ = false;
  bool closing_ = false;
  // The main window's control that had the keyboard when this form was
  // loaded, which has it again when the form goes.
  QPointer<QWidget> returnFocus_;
};

// Makes `form` the main window: message boxes open over it.
void SetMainForm(const Form& form);

}  // namespace forms
