#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The value stepper's rules: one step down or up, clamped at the bounds, and the whole-number
// reading. The static functions are the rules; the object hands them to the QML stepper, which binds
// the inputs and writes its caller's value only from its buttons and its accessibility action.
//
// A value that is not a finite number (or too large to be a whole number) reads, and steps, as the
// bound it lies beyond: +inf as the upper bound, -inf and NaN as the lower one.
class NudgerRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY changed)
    Q_PROPERTY(double step READ step WRITE setStep NOTIFY changed)
    Q_PROPERTY(double lower READ lower WRITE setLower NOTIFY changed)
    Q_PROPERTY(double upper READ upper WRITE setUpper NOTIFY changed)
    Q_PROPERTY(QString unit READ unit WRITE setUnit NOTIFY changed)
    Q_PROPERTY(bool canDecrement READ canDecrement NOTIFY changed)
    Q_PROPERTY(bool canIncrement READ canIncrement NOTIFY changed)
    Q_PROPERTY(double decremented READ decremented NOTIFY changed)
    Q_PROPERTY(double incremented READ incremented NOTIFY changed)
    Q_PROPERTY(QString reading READ reading NOTIFY changed)
    Q_PROPERTY(QString accessibleValue READ accessibleValue NOTIFY changed)

public:
    using QObject::QObject;

    // The value the rules work from: the value itself, or the bound it stands for.
    static double effectiveValue(double value, double lower, double upper);
    static double decrementedFrom(double value, double step, double lower, double upper);
    static double incrementedFrom(double value, double step, double lower, double upper);
    static bool canDecrementFrom(double value, double lower, double upper);
    static bool canIncrementFrom(double value, double lower, double upper);
    // Truncated toward zero, plain decimal digits: 99.9 reads 99, -0.5 reads 0.
    static QString readingOf(double value, double lower, double upper);
    // The reading, one space, the unit (the space stays when the unit is empty).
    static QString accessibleValueOf(double value, double lower, double upper, const QString& unit);

    double value() const { return m_value; }
    void setValue(double value);
    double step() const { return m_step; }
    void setStep(double step);
    double lower() const { return m_lower; }
    void setLower(double lower);
    double upper() const { return m_upper; }
    void setUpper(double upper);
    QString unit() const { return m_unit; }
    void setUnit(const QString& unit);

    bool canDecrement() const { return canDecrementFrom(m_value, m_lower, m_upper); }
    bool canIncrement() const { return canIncrementFrom(m_value, m_lower, m_upper); }
    double decremented() const { return decrementedFrom(m_value, m_step, m_lower, m_upper); }
    double incremented() const { return incrementedFrom(m_value, m_step, m_lower, m_upper); }
    QString reading() const { return readingOf(m_value, m_lower, m_upper); }
    QString accessibleValue() const { return accessibleValueOf(m_value, m_lower, m_upper, m_unit); }

signals:
    void changed();

private:
    void assign(double& field, double value);

    double m_value = 0;
    double m_step = 1;
    double m_lower = 0;
    double m_upper = 0;
    QString m_unit;
};
