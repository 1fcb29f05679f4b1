#pragma once

#include <string>

#include <QTableWidget>

namespace veil::app {

// A grid of text cells in the numbering of the program's own design: row 0 is the fixed header
// row (shown as the column headers), rows 1 to rowCount - 1 are the rows the user edits, and
// keptRows further rows below them are never shown but keep their cells with the grid's data.
//
// Cells hold 8-bit texts; they are kept as bytes, so a text that the screen's code page cannot
// show survives untouched until the user edits that very cell. Setting a cell from code raises
// nothing. Click() is raised when the user makes a cell current with the mouse or the keyboard.
// Tab and Shift+Tab leave the grid for the window's next or previous control; the arrow keys move
// between the cells.
class TStringGrid : public QTableWidget {
    Q_OBJECT

  public:
    TStringGrid(int colCount, int rowCount, int keptRows, QWidget* parent);

    int ColCount() const { return colCount_; }
    // The rows in the grid's numbering, header row included, kept rows not.
    int RowCount() const { return rowCount_; }
    // The last row that holds data (the last kept row).
    int LastDataRow() const { return rowCount_ + keptRows_ - 1; }

    // Cell (col, row); a cell outside the grid reads as empty.
    std::string Cell(int col, int row) const;
    void SetCell(int col, int row, const std::string& text);

    // The row of the current cell (0 when there is none).
    int CurrentRow() const;
    // The top row of the selection; the current row when nothing is selected.
    int SelectionTop() const;
    // Makes a cell current from code: raises no Click.
    void SetCurrentCell(int col, int row);

    // Hands the text of an open cell editor to its cell and closes the editor, as leaving the
    // cell would.
    void CommitEditor();

  signals:
    void Click();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    // Tab and Shift+Tab in an open cell editor leave the grid, as they do from the grid itself.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

  private:
    void OnItemChanged(QTableWidgetItem* item);
    QTableWidgetItem* ItemAt(int col, int row) const;

    int colCount_;
    int rowCount_;
    int keptRows_;
    bool settingFromCode_ = false;
};

}  // namespace veil::app
