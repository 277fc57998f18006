#pragma once
// Method calls on values: the single entry py_call_method and the method
// tables of every kind.
#include <cstddef>
#include <span>
#include <string_view>

#include "qv_engine/runtime/value.h"

namespace qv {

// receiver.name(*args), positional arguments only; surplus arguments are
// ignored, an unknown name is an Unsupported error naming it.
PyResult<PyValue> py_call_method(const PyValue& receiver, std::string_view name,
                                 std::span<const PyValue> args);

// Argument number pos, or Type "{}() missing an argument" with the name.
PyResult<PyValue> method_arg(std::span<const PyValue> args, size_t pos, std::string_view name);

// str.translate with a Dict table.
PyResult<PyValue> translate_str(std::string_view text, const PyValue& table);

// The methods of the container kinds (receiver of the named kind).
PyResult<PyValue> py_list_method(const PyValue& list, std::string_view name,
                                 std::span<const PyValue> args);
PyResult<PyValue> py_tuple_method(const PyValue& tuple, std::string_view name,
                                  std::span<const PyValue> args);
PyResult<PyValue> py_dict_method(const PyValue& dict, std::string_view name,
                                 std::span<const PyValue> args);
PyResult<PyValue> py_set_method(const PyValue& set, std::string_view name,
                                std::span<const PyValue> args);

// The hooks of the re module: the methods of Pattern and Match values and
// the subscript of a Match, answered by the module.
PyResult<PyValue> regex_value_method(const PyValue& receiver, std::string_view name,
                                     std::span<const PyValue> args);
PyResult<PyValue> regex_match_subscript(const PyValue& match, const PyValue& key);

}  // namespace qv
