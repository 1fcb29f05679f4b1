#pragma once

#include <string>

#include <QComboBox>
#include <QListWidget>

class QKeyEvent;

namespace veil::app {

// A folder list of one drive: the chain of folders from the root down to the open folder, the open
// one marked with an opened folder, and the open folder's subfolders below it. The chosen folder
// is the open one: a line is opened by a double click, by Enter on the highlighted line (or from
// code); a line that is only highlighted is not chosen. The arrow keys move the highlight.
//
// Folders are 8-bit paths used byte for byte and never resolved: a folder reached through a link
// keeps the path through the link, as the user typed or opened it.
class TDirectoryListBox : public QListWidget {
    Q_OBJECT

  public:
    explicit TDirectoryListBox(QWidget* parent);

    // The open folder: a full path without a trailing "/", except the root "/" itself.
    const std::string& Directory() const { return directory_; }
    // Opens a folder. A folder that does not exist opens at its nearest existing ancestor (the
    // root when there is none); a trailing "/" is dropped and a path that is not absolute opens
    // the root.
    void SetDirectory(const std::string& folder);
    // Opens the folder of a line, as a double click on it does.
    void OpenLine(int row);
    // The folder that a line stands for.
    std::string LineFolder(int row) const;

  signals:
    // The open folder changed.
    void Change();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Fill();

    std::string directory_ = "/";
    int openRow_ = 0;
};

// The drive list beside a folder list. This system has the one drive "/", which the folder list
// is always on, so choosing a drive never changes the folder.
class TDriveComboBox : public QComboBox {
    Q_OBJECT

  public:
    explicit TDriveComboBox(QWidget* parent);
    std::string Drive() const { return "/"; }
};

}  // namespace veil::app
