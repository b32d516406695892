/*
 * Creates search filters from given fields, as copies or blank.
 */
#include "search/SearchFilter.h"

#include <utility>

using INTERNAL_IFC::ISearchFilter;

CSearchFilter::CSearchFilter(std::wstring description, std::wstring value, int expr, int type)
    : m_description(std::move(description)), m_value(std::move(value)), m_expr(expr), m_type(type)
{}

std::shared_ptr<ISearchFilter> CSearchFilter::Clone()
{
    // The copy takes over the active and modified flags too, and later changes to either filter
    // leave the other alone.
    return std::make_shared<CSearchFilter>(*this);
}

HRESULT CONFIGLIB::CreateBlankSearchFilter(std::shared_ptr<ISearchFilter>* out)
{
    *out = std::make_shared<CSearchFilter>(L"", L"", /*expr=*/1, /*type=*/0);
    return S_OK;
}
