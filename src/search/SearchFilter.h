/*
 * Holds the fields of one search filter and records whether a setter has run since the last
 * ClearModified. Code that fills a filter through setters while loading must call ClearModified
 * afterwards, or the filter counts as edited.
 */
#pragma once

#include <fennick/SearchFilters.h>

#include <memory>
#include <string>

class CSearchFilter final : public INTERNAL_IFC::ISearchFilter {
public:
    /// Inactive and not modified.
    CSearchFilter(std::wstring description, std::wstring value, int expr, int type);

    bool IsModified() override { return m_modified; }
    void ClearModified() override { m_modified = false; }

    bool IsActive() override { return m_active; }
    std::wstring GetDescription() override { return m_description; }
    std::wstring GetValue() override { return m_value; }
    int GetExpr() override { return m_expr; }
    int GetType() override { return m_type; }

    void SetActive(bool active) override { Change(m_active, active); }
    void SetDescription(const std::wstring& description) override { Change(m_description, description); }
    void SetValue(const std::wstring& value) override { Change(m_value, value); }
    void SetExpr(int expr) override { Change(m_expr, expr); }
    void SetType(int type) override { Change(m_type, type); }

    std::shared_ptr<ISearchFilter> Clone() override;

private:
    // The one path by which setters write, so that none forgets the mark. It does not compare
    // values: setting a field to what it already holds also marks the filter as modified.
    template <typename Field>
    void Change(Field& field, const Field& value)
    {
        field = value;
        m_modified = true;
    }

    std::wstring m_description;
    std::wstring m_value;
    int m_expr;
    bool m_active = false;
    bool m_modified = false;
    int m_type;
};
