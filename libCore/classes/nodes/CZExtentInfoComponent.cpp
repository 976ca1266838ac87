/*
 * Names the component and keeps one reference to its dictionary from the constructor until the
 * destructor releases it.
 */
#include "nodes/CZExtentInfoComponent.h"

CZExtentInfoComponent* CZExtentInfoComponent::create() {
    return new CZExtentInfoComponent();
}

CZExtentInfoComponent::CZExtentInfoComponent() {
    setName("ExtentInfo");
    m_dictionary = engine::Dictionary::create();
    m_dictionary->retain();
}

CZExtentInfoComponent::~CZExtentInfoComponent() {
    if (m_dictionary) m_dictionary->release();
}
