#pragma once

namespace dvk {

// The controls of the receipt form that take part in its reactions, in tab
// order. The three lookup buttons come just before their fields.
enum class ReceiptField {
    OrderNumber,             // "Nro. Orden"
    CollectionDate,          // "Fecha de Cobro:"
    ActDate,                 // "Fecha del Acto:"
    CategoryLookup,          // button
    CategoryId,              // "Id Rubro:"
    Plate,                   // "Dominio:"
    Base,                    // "Base Imponible:"
    Rate,                    // "Alicuota:"
    StampTax,                // "Sellado:"
    Fine,                    // "Multa:"
    Interest,                // "Intereses:"
    StampTaxWithSurcharges,  // "Sellado + Recar:"
    Copies,                  // number of copies
    CopiesFee,               // "Reposic. Copias:"
    Total,                   // "TOTAL:"
    Cuit1Lookup,             // button
    Cuit1,                   // "Cuit 1:"
    Name1,                   // "Nombre:" of the first party
    Cuit2Lookup,             // button
    Cuit2,                   // "Cuit 2:"
    Name2,                   // "Nombre:" of the second party
    Condition,               // "En condición de:"
};

inline constexpr ReceiptField receiptTabOrder[] = {
    ReceiptField::OrderNumber, ReceiptField::CollectionDate, ReceiptField::ActDate,
    ReceiptField::CategoryLookup, ReceiptField::CategoryId, ReceiptField::Plate,
    ReceiptField::Base, ReceiptField::Rate, ReceiptField::StampTax,
    ReceiptField::Fine, ReceiptField::Interest, ReceiptField::StampTaxWithSurcharges,
    ReceiptField::Copies, ReceiptField::CopiesFee, ReceiptField::Total,
    ReceiptField::Cuit1Lookup, ReceiptField::Cuit1, ReceiptField::Name1,
    ReceiptField::Cuit2Lookup, ReceiptField::Cuit2, ReceiptField::Name2,
    ReceiptField::Condition,
};

inline constexpr bool isLookupButton(ReceiptField f)
{
    return f == ReceiptField::CategoryLookup || f == ReceiptField::Cuit1Lookup || f == ReceiptField::Cuit2Lookup;
}

} // namespace dvk
