/*
 * Shows a table whose row 0 is the header and whose data cells keep their text as bytes beside
 * what the screen shows. Callers count data rows from 1 while the Qt table counts from 0, so the
 * methods shift by one. SetCell stores bytes and text, Cell returns the bytes, and OnItemChanged
 * renews them after typing. The shared flag settingFromCode_ marks changes made by code and keeps
 * that handler and Click quiet.
 */
#include "app/stringGrid.h"

#include <QHeaderView>
#include <QMouseEvent>

#include "platform/code_page.h"

namespace veil::app {

namespace {
constexpr int kBytesRole = Qt::UserRole + 1;
}

// rowCount includes the header and keptRows adds rows below those shown: 5 and 2 make 6 table
// rows, with grid rows 1 to 4 in view.
TStringGrid::TStringGrid(int colCount, int rowCount, int keptRows, QWidget* parent)
    : QTableWidget(rowCount - 1 + keptRows, colCount, parent),
      colCount_(colCount),
      rowCount_(rowCount),
      keptRows_(keptRows) {
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // The cell editor opens as soon as a cell becomes current, as in a grid that always shows it.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    setShowGrid(true);
    setWordWrap(false);
    setTabKeyNavigation(false);

    for (int c = 0; c < colCount_; ++c) {
        setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
    }
    // Every cell gets its item now, since item() gives null for a cell never filled and SetCell
    // would then drop its text.
    for (int r = 0; r < QTableWidget::rowCount(); ++r) {
        for (int c = 0; c < colCount_; ++c) {
            auto* item = new QTableWidgetItem(QString());
            item->setData(kBytesRole, QByteArray());
            setItem(r, c, item);
        }
    }
    // The kept rows are hidden and without flags, out of the user's reach, yet Cell and SetCell
    // still work on them.
    for (int r = rowCount_; r <= LastDataRow(); ++r) {
        setRowHidden(r - 1, true);
        for (int c = 0; c < colCount_; ++c) {
            ItemAt(c, r)->setFlags(Qt::NoItemFlags);
        }
    }

    // Connected only after the filling above, whose changes would otherwise run the handler.
    connect(this, &QTableWidget::itemChanged, this, &TStringGrid::OnItemChanged);
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (!settingFromCode_ && row >= 0) {
            emit Click();
        }
    });
    SetCurrentCell(0, 1);
}

QTableWidgetItem* TStringGrid::ItemAt(int col, int row) const {
    if (col < 0 || col >= colCount_ || row < 0 || row > LastDataRow()) {
        return nullptr;
    }
    return row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
}

std::string TStringGrid::Cell(int col, int row) const {
    const QTableWidgetItem* cell = ItemAt(col, row);
    if (cell == nullptr) {
        return {};
    }
    if (row == 0) {
        return platform::FromScreen(cell->text());
    }
    const QByteArray bytes = cell->data(kBytesRole).toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void TStringGrid::SetCell(int col, int row, const std::string& text) {
    QTableWidgetItem* cell = ItemAt(col, row);
    if (cell == nullptr) {
        return;
    }
    // The old value is put back rather than false, so a call made while the flag is set leaves it
    // set. Unflagged, setText would run OnItemChanged and replace the bytes with the converted
    // text.
    const bool was = settingFromCode_;
    settingFromCode_ = true;
    if (row > 0) {
        cell->setData(kBytesRole, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    }
    cell->setText(platform::ToScreen(text));
    settingFromCode_ = was;
}

void TStringGrid::OnItemChanged(QTableWidgetItem* cell) {
    if (settingFromCode_ || cell == nullptr) {
        return;
    }
    // The user typed into the cell: its text is now what the screen shows.
    const std::string bytes = platform::FromScreen(cell->text());
    const bool was = settingFromCode_;
    settingFromCode_ = true;
    cell->setData(kBytesRole, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    settingFromCode_ = was;
}

int TStringGrid::CurrentRow() const {
    const int row = currentRow();
    return row < 0 ? 0 : row + 1;
}

// The ranges come in no promised order, so the smallest top row is sought: table rows 4 and 2 give
// grid row 3.
int TStringGrid::SelectionTop() const {
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (ranges.isEmpty()) {
        return CurrentRow();
    }
    int top = ranges.first().topRow();
    for (const auto& range : ranges) {
        top = std::min(top, range.topRow());
    }
    return top + 1;
}

void TStringGrid::SetCurrentCell(int col, int row) {
    if (row < 1 || row >= rowCount_ || col < 0 || col >= colCount_) {
        return;
    }
    const bool was = settingFromCode_;
    settingFromCode_ = true;
    setCurrentCell(row - 1, col);
    settingFromCode_ = was;
}

void TStringGrid::CommitEditor() {
    const QModelIndex index = currentIndex();
    if (!index.isValid()) {
        return;
    }
    if (QWidget* editor = indexWidget(index)) {
        // Committing comes first: closing alone writes nothing to the cell, and the commit leads
        // to OnItemChanged, which renews the bytes.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TStringGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // The editor has handed its text to the cell already; the cell editor's own Tab would move
    // to the next cell.
    const bool leave = hint == QAbstractItemDelegate::EditNextItem ||
                       hint == QAbstractItemDelegate::EditPreviousItem;
    QTableWidget::closeEditor(editor, leave ? QAbstractItemDelegate::NoHint : hint);
    if (leave) {
        // Runs after the close, which gives the focus back to the grid, so the move starts from
        // there.
        focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
    }
}

void TStringGrid::mousePressEvent(QMouseEvent* event) {
    // Taken before the base call, which may move the current cell. A press that moves it has
    // emitted Click through currentCellChanged already, so a second one is avoided below.
    const QModelIndex before = currentIndex();
    QTableWidget::mousePressEvent(event);
    // A press on the cell that is already current changes nothing, yet counts as a click.
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid() && at == before && currentIndex() == before) {
        emit Click();
    }
}

}  // namespace veil::app
